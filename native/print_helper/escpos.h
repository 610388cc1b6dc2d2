#pragma once
// Tickets as one ESC/POS byte stream for receipt printers, sent raw.
#include <optional>
#include <string>
#include <string_view>

#include "platform/raw_print_job.h"
#include "print_helper/backends.h"

namespace vendaro::print_helper {

// The whole byte stream of a ticket.
std::string build_escpos(std::string_view text);

// The 48 + n bytes that make the printer draw one QR code of the data.
std::string escpos_qr_block(std::string_view data);

// The failure sentence of a raw job's result, or nothing when it was sent.
std::optional<std::string> raw_job_sentence(const std::string& printer,
                                            const platform::RawJobResult& result);

// Sends the ticket as one raw job; a failure sentence, or nothing.
std::optional<std::string> print_escpos(const PrintBackends& backends, const std::string& printer,
                                        const std::string& document, std::string_view text);

}  // namespace vendaro::print_helper
