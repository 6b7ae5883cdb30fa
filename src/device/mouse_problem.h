#pragma once

// Why there is no mouse to use, as the opener of the real mouse knows it. The window and the
// commands word it in the interface language and name the fix; nobody parses the text back.

#include <memory>
#include <string>

#include "device/transport.h"

namespace mdx {

struct MouseProblem {
    enum class Kind {
        None,          // nothing is known
        NotPluggedIn,  // no node of the mouse is there
        NoAccess,      // a node of the mouse is there that the user may not open
        Other,         // a mouse is there that cannot be used for another reason
    };
    Kind kind = Kind::None;
    std::string node;  // NoAccess: the node the user may not open
    // How the opener says it, in English; the window logs it and the commands print an Other.
    std::string text;

    static MouseProblem notPluggedIn();
    static MouseProblem noAccess(std::string devnode);
    static MouseProblem other(std::string text);
};

// The real mouse's transport, or, when it is null, why there is none.
struct MouseOpening {
    std::unique_ptr<Transport> transport;
    MouseProblem problem;
};

}  // namespace mdx
