/*
 * Puts a planned report into words, leaving out the number when it is 0.
 */
#include "device/apply_plan.h"

namespace mdx {

std::string describePlannedReport(const PlannedReport& report) {
    std::string text(report.subject);
    if (report.number != 0) {
        text += " " + std::to_string(report.number);
    }
    return text;
}

}  // namespace mdx
