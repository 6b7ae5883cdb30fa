/*
 * Writes each message to standard error as its own line.
 */
#include "macro/notifier.h"

#include <iostream>

namespace mdx {

void StderrNotifier::showMessage(std::string_view text) {
    std::cerr << text << '\n';
}

}  // namespace mdx
