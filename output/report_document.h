#pragma once
#include <string>
#include <string_view>

namespace corvana {

// The class of every report element (an `article`): the exported stylesheet
// styles it, and a copy takes its visible text as the plain-text format.
inline constexpr std::string_view REPORT_ELEMENT_CLASS = "feishu-report";

// The stand-alone HTML document around a report element's markup, with the
// exported report's fixed stylesheet (2,383 characters) in its head; empty
// when there is no element.
std::string buildReportDocument(std::string_view title, std::string_view elementHtml);

// A report title as a file name: "/" becomes "-", other characters a file
// name cannot hold become "_".
std::string reportFileName(std::string_view title);

}  // namespace corvana
