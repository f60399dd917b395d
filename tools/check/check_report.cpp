/*
 * Turns recorded headings and findings into the printed report and its exit status. Each finding
 * stores the index of the latest heading at the time it was added. ReportText prints each finding
 * under that heading, and ReportStatus picks the lowest-numbered fault status. Say chooses the
 * report's language and fills in %1 to %9.
 */
#include "check_report.h"

#include <windows.h>

bool UserReadsJapanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string Say(const Report &report, const char *english, const char *japanese,
                const std::vector<std::string> &values) {
  const std::string pattern = report.japanese ? japanese : english;
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // At the end of the pattern, next is '\0', so a trailing '%' is copied as it stands.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // Only %1 to %9 with a matching value are replaced. For "%1 of %2" with {"3"}, the result is
    // "3 of %2". Inserted values are not scanned again.
    if (pattern[i] == '%' && next >= '1' && next <= '9' && size_t(next - '1') < values.size()) {
      text += values[size_t(next - '1')];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

void AddHeading(Report *report, const std::string &heading) {
  report->headings.push_back(heading);
}

void AddFinding(Report *report, const Finding &finding) {
  // A finding added before any heading gets index 0. It prints only if a heading is added later,
  // but it always counts toward the status.
  report->findings.emplace_back(report->headings.empty() ? 0 : report->headings.size() - 1,
                                finding);
}

CheckStatus ReportStatus(const Report &report) {
  CheckStatus first = kCheckWorks;
  for (const auto &entry : report.findings) {
    const CheckStatus status = entry.second.works ? kCheckWorks : entry.second.status;
    // The lowest fault number wins: statuses 3 and 1 give 1. A failed finding whose status is
    // still kCheckWorks does not affect the result.
    if (status != kCheckWorks && (first == kCheckWorks || status < first)) first = status;
  }
  return first;
}

std::string ReportText(const Report &report) {
  std::string text;
  int faults = 0;
  for (size_t h = 0; h < report.headings.size(); ++h) {
    text += "\n" + report.headings[h] + "\n";
    for (const auto &entry : report.findings) {
      // Every finding is scanned for each heading, which keeps insertion order within a heading.
      if (entry.first != h) continue;
      const Finding &f = entry.second;
      if (f.works) {
        text += Say(report, "  works:   ", "  正常:     ") + f.what + "\n";
        continue;
      }
      // Only faults printed under a heading are counted, so one without a heading is left out of
      // this total.
      ++faults;
      text += Say(report, "  PROBLEM: ", "  問題:     ") + f.what + "\n";
      if (!f.cause.empty()) text += Say(report, "  cause:   ", "  原因:     ") + f.cause + "\n";
      if (!f.todo.empty()) text += Say(report, "  to do:   ", "  対処:     ") + f.todo + "\n";
    }
  }
  const CheckStatus status = ReportStatus(report);
  text += "\n";
  if (status == kCheckWorks)
    text += Say(report, "Result: everything checked works (exit status 0).\n",
                "結果: 確認したものはすべて正常です（終了コード 0）。\n");
  else
    text += Say(report, "Result: %1 problem(s) found (exit status %2).\n",
                "結果: 問題が %1 件見つかりました（終了コード %2）。\n",
                {std::to_string(faults), std::to_string(int(status))});
  return text;
}
