/*
 * Fills in a MouseProblem for each reason to have no mouse; noAccess() words its text before
 * devnode is moved from, or the message would lose the node.
 */
#include "device/mouse_problem.h"

#include <utility>

namespace mdx {

MouseProblem MouseProblem::notPluggedIn() {
    return {Kind::NotPluggedIn, {}, "the mouse is not plugged in"};
}

MouseProblem MouseProblem::noAccess(std::string devnode) {
    std::string text = devnode + " is the mouse but cannot be opened: permission denied";
    return {Kind::NoAccess, std::move(devnode), std::move(text)};
}

MouseProblem MouseProblem::other(std::string text) {
    return {Kind::Other, {}, std::move(text)};
}

}  // namespace mdx
