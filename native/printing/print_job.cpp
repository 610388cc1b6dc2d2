/*
 * Wraps one blocking helper run for a coroutine and sorts how it ended. A route gets either the
 * helper's JSON or a finished response: 501 without a helper, 500 when the pool gave no result,
 * 502 with the sentence of a failed run. Callers pass a Response on as it is.
 */
#include "printing/print_job.h"

#include "printing/helper_runner.h"
#include "relay/error_response.h"
#include "relay/relay_state.h"

namespace vendaro::printing {

boost::asio::awaitable<JobOutcome> print_helper_job(std::shared_ptr<const LocalPrinting> printing,
                                                    relay::http::StatePtr state, std::vector<std::string> args,
                                                    std::optional<std::string> input) {
  std::shared_ptr<const PrintHelper> helper = printing->helper;
  if (!helper)
    co_return relay::error_response(501, "LOCAL_PRINTING_UNAVAILABLE",
                                    "Printing on this PC's own printer is not available in this copy of Vendaro.");
  std::shared_ptr<relay::BlockingPool> pool = state->blocking;
  // Stays empty when run() throws, which tells a lost task apart from a run that failed with a
  // sentence.
  std::optional<HelperResult> result;
  try {
    result = co_await pool->run([helper, args = std::move(args), input = std::move(input)] {
      return helper->run_helper_process(args, input);
    });
  } catch (...) {
    // The task ended abnormally (or never ran): no result.
  }
  if (!result) co_return relay::error_response(500, "KESTA_ERROR", "The printing task stopped.");
  if (auto* failed = std::get_if<HelperFailure>(&*result))
    co_return relay::error_response(502, "PRINT_FAILED", failed->sentence);
  co_return std::get<nlohmann::json>(std::move(*result));
}

}  // namespace vendaro::printing
