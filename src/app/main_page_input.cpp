/*
 * Turns the main window's mouse and visibility events into page effects and carries them out.
 * eventFilter feeds the controller, which answers with a list of effects; carryOut walks it in
 * order, gathers area repaints into one region and passes the other work to the window, the
 * session, the macro panel or the hooks. Applies run in the background and report through
 * callbacks made for the worker's side. The colour page's preview runs beside this, and
 * followVisibility starts or stops it when the page or the window's visibility changes.
 */
#include "app/main_page_input.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "app/macro_panel.h"
#include "app/macro_transfer.h"
#include "app/main_window.h"
#include "app/profile_transfer.h"
#include "app/skin/layout_rect.h"
#include "session/apply_profile.h"
#include "session/session.h"
#include "skin/page_areas.h"

namespace mdx::app {

namespace {

using skin::EffectKind;

skin::Point pointOf(const QMouseEvent& event) {
    const QPoint point = event.position().toPoint();
    return {point.x(), point.y()};
}

}  // namespace

// The preview's callbacks hold session, window and layouts by reference, so these must outlive
// this object. The preview rectangle is looked up at each repaint and thus follows layouts changed
// in place.
MainPageInput::MainPageInput(MainWindow& window, Session& session, const skin::SkinLayouts& layouts,
                             const QRegion& repaintRegion)
    : window_(window),
      session_(session),
      repaintRegion_(repaintRegion),
      controller_(layouts),
      preview_({[&session] { return int{session.applied().appliedLedStatus.load()}; },
                [&session] { return session.profiles().profile().get().dpiLevel; },
                [&window, &layouts] {
                    window.update(skin::toQRect(rectOf(layouts.colourLayout[skin::kPreviewArea])));
                }}),
      files_(session.paths().dataDir()) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    window_.setMouseTracking(true);
    window_.installEventFilter(this);
}

// The callback of a running restore captures this object, so background work has to end before the
// members are destroyed.
MainPageInput::~MainPageInput() {
    session_.waitForApplies();
}

void MainPageInput::setFileChooser(FileChooser chooser) {
    files_ = FileDialogs(session_.paths().dataDir(), std::move(chooser));
}

void MainPageInput::fillPageState(skin::PageState& state) const {
    controller_.fillPageState(state);
    state.previewStage = preview_.preview().stage;
    state.previewDark = preview_.preview().dark;
}

bool MainPageInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove:
            carryOut(controller_.mouseMove(pointOf(*static_cast<QMouseEvent*>(event))));
            return true;
        case QEvent::Leave:
            carryOut(controller_.pointerLeft());
            // False lets the window handle the event as well; the same holds for the show, hide
            // and state changes below.
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {  // a quick second click is a press like any other
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The press acts on what lies under it, moved onto or not: a popup that closed
            // without a move (Escape, a click on the caption that opened it) took the hover away.
            carryOut(controller_.mouseMove(pointOf(*mouse)));
            if (mouse->button() == Qt::RightButton) {
                // onBareSkin takes no position, so it can only answer for the one given to
                // mouseMove just above. Elsewhere on the page the right press goes on to the
                // window.
                if (controller_.onBareSkin()) {
                    window_.openWindowMenu(mouse->globalPosition().toPoint());
                    return true;
                }
                return false;
            }
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            const skin::Point point = pointOf(*mouse);
            // A press may edit the profile, so it runs inside the store's update, which hands the
            // effects back. They are carried out after update has returned, because some of them,
            // such as SelectProfile, call the same store again.
            carryOut(session_.profiles().profile().update(
                [&](MouseProfile& profile) { return controller_.press(point, profile); }));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            carryOut(controller_.release(pointOf(*mouse)));
            return true;
        }
        case QEvent::Show:
            followVisibility(true);
            return false;
        case QEvent::Hide:
            followVisibility(false);
            return false;
        case QEvent::WindowStateChange:
            // A minimised window still counts as visible in Qt, so followVisibility tests for that
            // state itself.
            followVisibility(window_.isVisible());
            return false;
        default:
            return false;
    }
}

void MainPageInput::carryOut(const skin::PageEffects& effects) {
    QRegion dirty;
    for (const skin::PageEffect& effect : effects) {
        carryOut(effect, dirty);
    }
    if (dirty.isEmpty()) {
        return;
    }
    // The macro editor's controls paint themselves: a hover on the advanced page leaves them be.
    if (controller_.currentPage() == skin::Page::Advanced && !repaintRegion_.isEmpty()) {
        // An empty repaintRegion_ means no limit: intersecting with it would drop the whole
        // repaint.
        dirty &= repaintRegion_;
    }
    window_.update(dirty);
}

void MainPageInput::carryOut(const skin::PageEffect& effect, QRegion& dirty) {
    ProfileStore& profiles = session_.profiles();
    switch (effect.kind) {
        case EffectKind::RepaintArea:
            dirty += skin::toQRect(effect.rect);
            break;
        case EffectKind::RepaintWindow:
            // Goes straight to the window instead of into dirty, so the clipping on the advanced
            // page does not cut it down.
            window_.update();
            break;
        case EffectKind::StartSystemMove:
            window_.startSystemMove();
            break;
        case EffectKind::CloseFunctionMenu:
            hooks_.closeFunctionMenu();
            break;
        case EffectKind::OpenFunctionMenu:
            openFunctionMenu(effect);
            break;
        case EffectKind::SaveProfile:
            report(profiles.saveCurrentProfile());
            break;
        case EffectKind::ApplyProfile:
            // The window keeps painting while the mouse takes the reports; a second apply waits
            // its turn.
            session_.applyInBackground(reportApplyFromWorker());
            break;
        case EffectKind::HideToTray:
            // Unapplied edits are dropped: the window shows what the mouse has when it is back.
            report(profiles.returnToAppliedProfile());
            window_.closeToTray();
            break;
        case EffectKind::Minimise:
            window_.showMinimized();
            break;
        case EffectKind::CloseToTray:
            // Unlike HideToTray, this does not ask for the return to the applied profile first.
            window_.closeToTray();
            break;
        case EffectKind::SelectProfile:
            profiles.selectProfile(effect.value);
            break;
        case EffectKind::RestoreDefaults:
            // The factory macros replace the user's: the panel's list follows once they are in.
            session_.restoreDefaultsInBackground(
                [this, report = reportApplyFromWorker()](Status status) {
                    report(status);
                    // The callback runs on the worker, while widgets belong to the GUI thread, so
                    // the refill and the repaint are queued to this object's thread. Qt discards
                    // the queued call if the object is destroyed first. Both happen after a failed
                    // restore too, as the status is not consulted.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (panel_) {
                                panel_->refill();
                            }
                            window_.update();
                        },
                        Qt::QueuedConnection);
                });
            break;
        case EffectKind::ImportProfile:
        case EffectKind::ExportProfile:
        case EffectKind::ImportMacros:
        case EffectKind::ExportMacros:
            transfer(effect.kind);
            break;
        case EffectKind::EnterPage:
        case EffectKind::LeavePage:
            // effect.value carries the page's number. Other pages have no controls of the macro
            // panel to show or hide.
            if (panel_ && effect.value == static_cast<int>(skin::Page::Advanced)) {
                if (effect.kind == EffectKind::EnterPage) {
                    panel_->enterPage();
                } else {
                    panel_->leavePage();
                }
            }
            // A change of page sends the window no show or hide event, so the preview has to be
            // told from here.
            followVisibility(window_.isVisible());
            break;
        case EffectKind::SwitchToChinese:
            hooks_.switchLanguage(UiLanguage::chinese());
            break;
        case EffectKind::SwitchToEnglish:
            hooks_.switchLanguage(UiLanguage::english());
            break;
        case EffectKind::RecordMacro:
        case EffectKind::NewMacro:
        case EffectKind::DeleteMacro:
        case EffectKind::SaveMacros:
        case EffectKind::ToggleRepeat:
            macroButton(effect.kind);
            break;
    }
}

void MainPageInput::openFunctionMenu(const skin::PageEffect& effect) {
    // The effect gives a point inside the window, while the warning and the menu are placed on the
    // screen.
    const QPoint at = window_.mapToGlobal(QPoint(effect.at.x, effect.at.y));
    if (effect.warnFirst && !hooks_.confirmWarning(at)) {
        return;
    }
    hooks_.openFunctionMenu(effect.value, at);
    // Not reached when the user declines the warning, so the controller does not take a menu for
    // open that was never shown.
    controller_.functionMenuOpened();
}

void MainPageInput::transfer(EffectKind kind) {
    switch (kind) {
        case EffectKind::ImportProfile:
            importProfileFromWindow(&window_, session_, files_);
            break;
        case EffectKind::ExportProfile:
            exportProfileFromWindow(&window_, session_, files_);
            break;
        case EffectKind::ImportMacros:
            if (panel_) {
                importMacrosFromWindow(*panel_, session_, files_);
            }
            break;
        case EffectKind::ExportMacros:
            exportMacrosFromWindow(&window_, session_, files_);
            break;
        default:
            return;
    }
    // Follows a cancelled dialog as well, because the results above are not looked at; a kind that
    // is no transfer returns before it.
    window_.update();
}

void MainPageInput::macroButton(EffectKind kind) {
    // Until a panel has been set, the macro buttons do nothing.
    if (!panel_) {
        return;
    }
    switch (kind) {
        case EffectKind::RecordMacro:
            panel_->record();
            break;
        case EffectKind::NewMacro:
            panel_->createMacro();
            break;
        case EffectKind::DeleteMacro:
            panel_->deleteMacro();
            break;
        case EffectKind::SaveMacros:
            static_cast<void>(panel_->saveMacros());  // the panel shows a failure itself
            break;
        case EffectKind::ToggleRepeat:
            panel_->toggleRepeat();
            break;
        default:
            break;
    }
}

// For results on the GUI thread, as it talks to the window directly; background work uses
// reportFromWorker instead.
void MainPageInput::report(const Status& status) {
    if (!status) {
        window_.showMessage("mdx-gmouse: " + status.message());
    }
}

std::function<void(Status)> MainPageInput::reportFromWorker() {
    // The session's notifier outlives the window, which a queued apply may outlast.
    return [&notifier = session_.notifier()](const Status& status) {
        if (!status) {
            notifier.showMessage("mdx-gmouse: " + status.message());
        }
    };
}

// The returned function holds the session by reference and copies the configuration number, so
// choosing another profile while the apply waits does not change the number in the message. It
// does not capture this object.
std::function<void(Status)> MainPageInput::reportApplyFromWorker() {
    // Without a mouse the apply stores the profile and sends into the void: the user must not
    // take it for a success. The number is the one the apply stores, taken as it is queued.
    return [&session = session_, currentConfig = session_.profiles().currentConfig(),
            report = reportFromWorker()](Status status) {
        // Only a success is replaced by the message about the missing mouse; a real failure keeps
        // its own text.
        if (status && !session.hasMouse()) {
            status = Status::error(storedWithoutMouseMessage(currentConfig, session.desktopSet()));
        }
        report(status);
    };
}

void MainPageInput::followVisibility(bool visible) {
    // The preview needs a window that is shown, not minimised and on the colour page; when one of
    // these fails it stops.
    if (visible && !window_.isMinimized() && controller_.currentPage() == skin::Page::Colour) {
        preview_.start();
    } else {
        preview_.stop();
    }
}

}  // namespace mdx::app
