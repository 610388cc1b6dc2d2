// Which addresses a rescan probes, from injected adapter lists.
#include <algorithm>

#include <gtest/gtest.h>

#include "pairing/rediscovery.h"

namespace {

using vendaro::pairing::candidate_hosts;
using vendaro::pairing::scan_order_by_distance;
using vendaro::platform::AdapterAddress;

// Adapter name and family are fixed, so cases differ only in the address text and the usable flag.
AdapterAddress v4(std::string address, bool usable = true) {
  return {"eth0", AdapterAddress::Family::ipv4, std::move(address), usable};
}

// The length is clamped, so a list that is too short fails the comparison instead of being read
// past its end.
std::vector<std::string> head(const std::vector<std::string>& list, std::size_t n) {
  return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size()))};
}

TEST(ScanOrder, NearestFirstLowerOnTies) {
  auto order = scan_order_by_distance(10);
  // Hosts 1 to 254 without 10 itself. The assertion stops the test here, before the fixed offsets
  // below could run past a shorter result.
  ASSERT_EQ(order.size(), 253u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{9, 11, 8, 12, 7, 13}));
  // Distance d takes places 2(d-1) and 2(d-1)+1, so places 14 to 17 hold distances 8 and 9. At
  // distance 10 the lower side would be 0, which is no host, so 20 stands alone and the rest only
  // climbs.
  EXPECT_EQ(std::vector<int>(order.begin() + 14, order.begin() + 18), (std::vector<int>{2, 18, 1, 19}));
  EXPECT_EQ(order[18], 20);
  EXPECT_EQ(order.back(), 254);

  auto from_one = scan_order_by_distance(1);
  EXPECT_EQ(from_one.front(), 2);
  EXPECT_EQ(from_one.back(), 254);
  EXPECT_TRUE(std::is_sorted(from_one.begin(), from_one.end()));
  auto from_top = scan_order_by_distance(254);
  EXPECT_EQ(from_top.front(), 253);
  EXPECT_EQ(from_top.back(), 1);
  // Neither 0 nor 255 lies within 1 to 254, so there is no own entry to leave out and all 254
  // remain.
  for (int own : {0, 255}) {
    auto all = scan_order_by_distance(static_cast<std::uint8_t>(own));
    EXPECT_EQ(all.size(), 254u);
    EXPECT_EQ(all.front(), own == 0 ? 1 : 254);
    EXPECT_EQ(all.back(), own == 0 ? 254 : 1);
  }
}

TEST(CandidateHosts, OneAddressGivesItsSlash24NearestFirst) {
  auto list = candidate_hosts({v4("192.168.1.10")});
  ASSERT_EQ(list.size(), 253u);
  EXPECT_EQ(head(list, 4),
            (std::vector<std::string>{"192.168.1.9", "192.168.1.11", "192.168.1.8", "192.168.1.12"}));
  EXPECT_EQ(std::count(list.begin(), list.end(), "192.168.1.10"), 0);
  EXPECT_EQ(list.back(), "192.168.1.254");
}

TEST(CandidateHosts, OnlyUsablePrivateIpv4AddressesCount) {
  struct Case {
    AdapterAddress address;
    std::size_t count;
  };
  const Case cases[] = {
      {v4("172.15.0.5"), 0},
      {v4("172.32.0.5"), 0},
      {v4("100.64.0.5"), 0},
      {v4("8.8.4.4"), 0},
      {v4("127.0.0.1"), 0},
      {v4("169.254.3.4"), 0},
      {v4("0.0.0.0"), 0},
      {{"eth0", AdapterAddress::Family::ipv6, "fd00::5", true}, 0},
      {v4("10.1.2.3", false), 0},
      {v4("172.20.4.7"), 253},
      {v4("172.16.0.1"), 253},
      {v4("172.31.9.255"), 254},
      {v4("10.0.0.0"), 254},
  };
  for (const auto& c : cases) {
    auto list = candidate_hosts({c.address});
    EXPECT_EQ(list.size(), c.count) << c.address.address;
  }
  EXPECT_EQ(candidate_hosts({v4("172.20.4.7")}).front(), "172.20.4.6");
}

TEST(CandidateHosts, TwoAddressesInOneNetworkListEachTextOnce) {
  auto list = candidate_hosts({v4("192.168.1.10"), v4("192.168.1.20")});
  // The first address gives 253 texts without .10; the second repeats all of those except its own
  // .20 and adds only .10.
  ASSERT_EQ(list.size(), 254u);
  EXPECT_EQ(list.front(), "192.168.1.9");
  EXPECT_EQ(list[252], "192.168.1.254");
  EXPECT_EQ(list.back(), "192.168.1.10");  // gained from the second address
}

TEST(CandidateHosts, SecondNetworkFollowsTheFirst) {
  auto list = candidate_hosts({v4("127.0.0.1"), v4("10.0.5.1"), v4("192.168.7.200")});
  // Loopback adds nothing and the two private networks give 253 each, so the second starts at
  // index 253.
  ASSERT_EQ(list.size(), 506u);
  EXPECT_EQ(list[0], "10.0.5.2");
  EXPECT_EQ(list[252], "10.0.5.254");
  EXPECT_EQ(list[253], "192.168.7.199");
}

}  // namespace
