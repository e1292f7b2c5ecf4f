#pragma once
// Metrics as families of samples, and their two written forms: the Prometheus
// text exposition format (version 0.0.4) for the endpoint, and JSON for scripts.
// Both are written from the same families, so they always show the same figures.
#include <string>
#include <utility>
#include <vector>

namespace scr {

struct MetricSample {
  std::string suffix;  // "" or, for a histogram, "_bucket", "_sum", "_count"
  std::vector<std::pair<std::string, std::string>> labels;
  double value = 0;
};

struct MetricFamily {
  std::string name;
  std::string type;  // "counter", "gauge", "histogram"
  std::string help;
  std::vector<MetricSample> samples;
};

using MetricFamilies = std::vector<MetricFamily>;

// "# HELP", "# TYPE" and one line per sample; label values escaped.
std::string ExpositionText(const MetricFamilies& families);
// {"<name><suffix>": [{"labels": {...}, "value": n}, ...], ...}
std::string MetricsJson(const MetricFamilies& families);
// A sample value as both forms write it: integers without a fraction, "+Inf".
std::string MetricValueText(double value);
// A histogram bound as its "le" label: "0.0001", "2.5", "+Inf".
std::string BoundText(double value);

}  // namespace scr
