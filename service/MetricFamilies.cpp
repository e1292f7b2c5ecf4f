/*
 * Renders metric families either as Prometheus text exposition or as a JSON object keyed by full
 * sample name. Both paths format values through MetricValueText; BoundText gives bucket bounds a
 * shorter form.
 */
#include "service/MetricFamilies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/JsonText.h"

namespace scr {
namespace {

// Label values escape backslash, double quote and line feed; help texts the first
// and the last.
std::string Escaped(const std::string& text, bool quote) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' && quote) {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string BoundText(double value) {
  if (std::isinf(value)) return MetricValueText(value);
  char buffer[32];
  // %g keeps six significant digits: 0.005 prints as 0.005 and 1000000 as 1e+06.
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  return buffer;
}

std::string MetricValueText(double value) {
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (std::isnan(value)) return "NaN";
  char buffer[64];
  // Whole numbers below 1e15 in magnitude print without fraction or exponent, so 42.0 becomes 42.
  // Other values use to_chars, the shortest text that reads back as the same double, so 0.1
  // becomes 0.1.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof(buffer), "%.0f", value);
    return buffer;
  }
  const auto done = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, done.ptr);
}

std::string ExpositionText(const MetricFamilies& families) {
  std::string out;
  for (const MetricFamily& family : families) {
    // Help texts leave double quotes as they are; only label values escape them.
    out += "# HELP " + family.name + " " + Escaped(family.help, false) + "\n";
    out += "# TYPE " + family.name + " " + family.type + "\n";
    for (const MetricSample& sample : family.samples) {
      // The sample's name is the family name plus its suffix. Labels follow in the order the
      // sample lists them.
      out += family.name + sample.suffix;
      if (!sample.labels.empty()) {
        out += '{';
        for (size_t i = 0; i < sample.labels.size(); ++i) {
          if (i > 0) out += ',';
          out += sample.labels[i].first + "=\"" + Escaped(sample.labels[i].second, true) + "\"";
        }
        out += '}';
      }
      out += ' ' + MetricValueText(sample.value) + '\n';
    }
  }
  return out;
}

std::string MetricsJson(const MetricFamilies& families) {
  // Samples grouped by their full name, in the order the families give them.
  std::vector<std::pair<std::string, std::vector<const MetricSample*>>> groups;
  for (const MetricFamily& family : families) {
    const size_t first = groups.size();
    for (const MetricSample& sample : family.samples) {
      const std::string name = family.name + sample.suffix;
      // The search starts at this family's first group, so an equal full name from an earlier
      // family opens a separate group and a repeated JSON key.
      auto group = std::find_if(groups.begin() + long(first), groups.end(),
                                [&](const auto& g) { return g.first == name; });
      // Insertion can reallocate the vector, but group is reassigned from insert's result. The
      // stored sample pointers stay valid because the families outlive this call.
      if (group == groups.end()) group = groups.insert(groups.end(), {name, {}});
      group->second.push_back(&sample);
    }
  }
  std::string out = "{";
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out += ",";
    out += "\n  " + JsonQuote(groups[g].first) + ": [";
    for (size_t s = 0; s < groups[g].second.size(); ++s) {
      const MetricSample& sample = *groups[g].second[s];
      if (s > 0) out += ", ";
      out += "{\"labels\": {";
      for (size_t l = 0; l < sample.labels.size(); ++l) {
        if (l > 0) out += ", ";
        out += JsonQuote(sample.labels[l].first) + ": " + JsonQuote(sample.labels[l].second);
      }
      // NaN also fails isfinite, so it is quoted as "NaN", just like +Inf and -Inf.
      const std::string value = MetricValueText(sample.value);
      // JSON has no infinity: such a value goes as its text.
      out += "}, \"value\": " + (std::isfinite(sample.value) ? value : JsonQuote(value)) + "}";
    }
    out += "]";
  }
  // An empty family list yields "{" followed by a line break and "}".
  return out + "\n}";
}

}  // namespace scr
