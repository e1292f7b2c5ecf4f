// The service's counters, their exposition text and JSON, and the health rules.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/HealthCheck.h"
#include "service/MetricFamilies.h"
#include "service/MetricsCollector.h"
#include "service/ServiceMetrics.h"

namespace scr {
namespace {

using namespace std::chrono_literals;
using Result = TServiceMetrics::Result;

// The lines of text that start with prefix, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::string& prefix) {
  // rfind(prefix, 0) only looks at position 0, so it is a starts-with test; a last line without a
  // newline is still checked because find returns npos and substr takes the rest.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

TEST(MetricsText, LabelValuesAndHelpAreEscaped) {
  // One family with one sample whose instance label holds a quote, a backslash and a newline, and
  // whose help holds a backslash and a newline.
  MetricFamilies families{
      {"scrivane_x_total", "counter", "a \\ help\nline", {{"", {{"instance", "a\"b\\c\nd"}}, 3}}}};
  const std::string text = ExpositionText(families);
  // Label values escape backslash, quote and newline as \\, \" and \n; the help line escapes only
  // backslash and newline. The JSON form escapes the label value the same way.
  EXPECT_EQ(text,
            "# HELP scrivane_x_total a \\\\ help\\nline\n"
            "# TYPE scrivane_x_total counter\n"
            "scrivane_x_total{instance=\"a\\\"b\\\\c\\nd\"} 3\n");
  EXPECT_EQ(MetricsJson(families),
            "{\n  \"scrivane_x_total\": [{\"labels\": {\"instance\": \"a\\\"b\\\\c\\nd\"}, "
            "\"value\": 3}]\n}");
}

TEST(MetricsText, DurationBucketsAreCumulativeAndEndAtInf) {
  TServiceMetrics metrics({});
  // Five successes of 50 and 100 microseconds, two of 3 ms and one of 70 s, plus one failed 1 ms
  // request.
  for (std::chrono::nanoseconds duration : {50us, 100us, 3000us, 3000us, 70000000us})
    metrics.CountRequest(kOpSelect, Result::kSuccess, duration);
  metrics.CountRequest(kOpSelect, Result::kFail, 1ms);
  const std::string text = ExpositionText(CollectMetrics(metrics, {}));

  const auto buckets =
      LinesWith(text, "scrivane_request_duration_seconds_bucket{operation=\"SELECT\"");
  // le 0.0001 counts 50 and 100 us, so a bound includes equal values; le 0.001 adds the failed 1
  // ms request, so failures land in the histogram too; le 0.005 adds both 3 ms; 60 still holds 5,
  // and only +Inf takes the 70 s request.
  ASSERT_EQ(buckets.size(), TServiceMetrics::kBucketCount);
  EXPECT_EQ(buckets.front(),
            "scrivane_request_duration_seconds_bucket{operation=\"SELECT\",le=\"0.0001\"} 2");
  EXPECT_EQ(buckets[3],
            "scrivane_request_duration_seconds_bucket{operation=\"SELECT\",le=\"0.001\"} 3");
  EXPECT_EQ(buckets[5],
            "scrivane_request_duration_seconds_bucket{operation=\"SELECT\",le=\"0.005\"} 5");
  EXPECT_EQ(buckets[buckets.size() - 2],
            "scrivane_request_duration_seconds_bucket{operation=\"SELECT\",le=\"60\"} 5");
  EXPECT_EQ(buckets.back(),
            "scrivane_request_duration_seconds_bucket{operation=\"SELECT\",le=\"+Inf\"} 6");
  EXPECT_EQ(
      LinesWith(text, "scrivane_request_duration_seconds_count"),
      std::vector<std::string>{"scrivane_request_duration_seconds_count{operation=\"SELECT\"} 6"});
  // The sum is in seconds: 0.00005 + 0.0001 + 0.003 + 0.003 + 70 + 0.001 = 70.00715.
  EXPECT_EQ(LinesWith(text, "scrivane_request_duration_seconds_sum"),
            std::vector<std::string>{
                "scrivane_request_duration_seconds_sum{operation=\"SELECT\"} 70.00715"});
  // Request counts are split by result, success before fail.
  EXPECT_EQ(LinesWith(text, "scrivane_requests_total{"),
            (std::vector<std::string>{
                "scrivane_requests_total{operation=\"SELECT\",result=\"success\"} 5",
                "scrivane_requests_total{operation=\"SELECT\",result=\"fail\"} 1"}));
  // Operations that were not asked for show no samples.
  EXPECT_TRUE(
      LinesWith(text, "scrivane_request_duration_seconds_bucket{operation=\"INSERT\"").empty());
}

TEST(MetricsText, EveryFamilyHasHelpAndType) {
  TServiceMetrics metrics({"sales"});
  ServiceGauges gauges;
  gauges.version = "1.2";
  gauges.commit = "abc";
  const std::string text = ExpositionText(CollectMetrics(metrics, gauges));
  const auto helps = LinesWith(text, "# HELP scrivane_");
  const auto types = LinesWith(text, "# TYPE scrivane_");
  // Every family that prints HELP also prints TYPE, and at least 30 families appear even with no
  // requests counted.
  EXPECT_EQ(helps.size(), types.size());
  EXPECT_GE(types.size(), 30u);
  EXPECT_EQ(LinesWith(text, "scrivane_build_info{"),
            std::vector<std::string>{"scrivane_build_info{version=\"1.2\",commit=\"abc\"} 1"});
  // An instance that has had no contact yet shows as reachable.
  EXPECT_EQ(LinesWith(text, "scrivane_instance_database_reachable{"),
            std::vector<std::string>{"scrivane_instance_database_reachable{instance=\"sales\"} 1"});
}

TEST(ServiceMetrics, CountsFromManyThreadsAddUp) {
  TServiceMetrics metrics({"Sales"});
  constexpr int kThreads = 4;
  constexpr int kEach = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Instance looks names up without regard to case: the metrics were built with Sales, found
      // here as SALES and below as sales, while an unknown name gives nullptr.
      TServiceMetrics::InstanceCounters* sales = metrics.Instance("SALES");
      for (int i = 0; i < kEach; ++i) {
        metrics.CountRequest(kOpUpdate, Result::kSuccess, 2ms);
        metrics.CountSent(10, 30);
        // These adds on the instance counter run alongside the other threads; the totals below
        // only hold if every counter adds atomically.
        sales->requests.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  constexpr uint64_t kTotal = uint64_t(kThreads) * kEach;
  EXPECT_EQ(metrics.Requests(kOpUpdate, Result::kSuccess), kTotal);
  EXPECT_EQ(metrics.Durations(kOpUpdate).count.load(), kTotal);
  // Durations are summed in microseconds: each 2 ms request adds 2000.
  EXPECT_EQ(metrics.Durations(kOpUpdate).sumMicros.load(), kTotal * 2000);
  // CountSent takes the compressed size first, then the text size.
  EXPECT_EQ(metrics.SentCompressed(), kTotal * 10);
  EXPECT_EQ(metrics.SentText(), kTotal * 30);
  EXPECT_EQ(metrics.Instance("sales")->requests.load(), kTotal);
  EXPECT_EQ(metrics.Instance("other"), nullptr);
}

TEST(HealthRules, JudgeListeningAndEveryInstancesLastContact) {
  struct Case {
    const char* name;
    bool listening;
    TServiceMetrics::Contact a;
    TServiceMetrics::Contact b;
    bool healthy;
    std::vector<std::string> mentions;
  };
  using C = TServiceMetrics::Contact;
  // Never-contacted instances count as healthy; a failure makes the report name the instance and
  // carry its error text, and not listening is reported alongside any instance failure.
  const Case cases[] = {
      {"never used counts as healthy", true, C::kNever, C::kNever, true, {"OK"}},
      {"all succeeded", true, C::kSucceeded, C::kNever, true, {"OK"}},
      {"not listening", false, C::kSucceeded, C::kSucceeded, false, {"not listening"}},
      {"one failed", true, C::kSucceeded, C::kFailed, false, {"instance b:", "refused"}},
      {"both reasons", false, C::kFailed, C::kNever, false, {"not listening", "instance a:"}},
  };
  for (const Case& c : cases) {
    // A fresh metrics object per case, so contacts from one case do not carry into the next.
    TServiceMetrics metrics({"a", "b"});
    const std::pair<const char*, C> contacts[] = {{"a", c.a}, {"b", c.b}};
    for (const auto& [name, contact] : contacts) {
      if (contact == C::kSucceeded) metrics.Instance(name)->ContactSucceeded();
      if (contact == C::kFailed) metrics.Instance(name)->ContactFailed("connection refused");
    }
    const HealthReport report = THealthCheck::Judge(c.listening, metrics);
    EXPECT_EQ(report.healthy, c.healthy) << c.name;
    for (const std::string& mention : c.mentions)
      EXPECT_NE(report.text.find(mention), std::string::npos) << c.name << ": " << report.text;
  }
}

TEST(HealthRules, AFailureIsForgottenWhenTheNextContactSucceeds) {
  TServiceMetrics metrics({"a"});
  // Only the latest contact counts: the success below replaces the recorded failure.
  metrics.Instance("a")->ContactFailed("gone");
  EXPECT_FALSE(THealthCheck::Judge(true, metrics).healthy);
  metrics.Instance("a")->ContactSucceeded();
  EXPECT_TRUE(THealthCheck::Judge(true, metrics).healthy);
}

}  // namespace
}  // namespace scr
