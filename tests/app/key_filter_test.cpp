/*
 * Checks filterKey against a table of event type, key and modifiers, one row for each expected
 * KeyAction. The function is called directly, with no window or event loop.
 */
#include <gtest/gtest.h>

#include "app/key_filter.h"

namespace mdx::app {
namespace {

TEST(KeyFilter, KeepsEscapeEnterAndF10FromTheControls) {
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyAction action;
    };
    // Press and release are separate rows because their answers differ: Alt+Space opens the window
    // menu on the press, while its release is swallowed so that no control sees half a key stroke.
    // Modifiers count too: with Shift added, Alt+Space passes. The last row gives a mouse event
    // the Escape code and expects Pass, so the type must be tested as well as the key.
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, KeyAction::Swallow},
        {QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, KeyAction::Swallow},
        // The in-place editors act on the release.
        {QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, KeyAction::Pass},
        {QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, KeyAction::Pass},
        {QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, KeyAction::Swallow},
        {QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_F10, Qt::AltModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, KeyAction::OpenWindowMenu},
        {QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier, KeyAction::Pass},
        {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, KeyAction::Pass},
        {QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, KeyAction::Close},
        {QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier, KeyAction::Swallow},
        {QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier, KeyAction::Pass},
        {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, KeyAction::Pass},
        {QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier, KeyAction::Pass},
        {QEvent::MouseButtonPress, Qt::Key_Escape, Qt::NoModifier, KeyAction::Pass},
    };
    for (const Case& c : cases) {
        // The type is written before std::hex and so stays decimal.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " key " << std::hex << c.key);
        EXPECT_EQ(filterKey(c.type, c.key, c.modifiers), c.action);
    }
}

}  // namespace
}  // namespace mdx::app
