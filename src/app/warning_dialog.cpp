/*
 * Asks a yes-or-no question in a skinned popup and holds its caller until the popup is gone. exec
 * shows the window and runs a nested event loop; answer stores the choice and closes, and
 * hideEvent ends the loop however the window was hidden. confirmed_ starts as false, so closing
 * without an answer means cancel. hover_ decides both what render highlights and what a release of
 * the left button answers.
 */
#include "app/warning_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/skin/mask_region.h"
#include "app/skin/page_compositor.h"
#include "app/skin/skin_fonts.h"
#include "skin/function_menu_plan.h"

namespace mdx::app {
namespace {

const QString kMask = QStringLiteral("warning_mask.jpg");
const QString kNormal = QStringLiteral("warning_normal.jpg");
const QString kOver = QStringLiteral("warning_over.jpg");
// The size of the shipped images, for a skin that lacks them.
constexpr QSize kFallbackSize{420, 200};

skin::Point pointOf(const QPoint& point) {
    return {point.x(), point.y()};
}

}  // namespace

WarningDialog::WarningDialog(QWidget* parent, QPoint screenPos, const PopupSkin& skin)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), skin_(skin), images_(skin.skinsDir) {
    setAttribute(Qt::WA_TranslucentBackground);
    // paintEvent clears the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and nothing would light up
    // under a free pointer.
    setMouseTracking(true);
    const QImage mask = images_.loadSkinImage(kMask);
    const QImage base = images_.loadSkinImage(kNormal);
    // The mask decides the size, then the normal image; with neither the window is 420 by 200 and
    // stays rectangular.
    const QSize size = !mask.isNull() ? mask.size() : !base.isNull() ? base.size() : kFallbackSize;
    setFixedSize(size);
    if (!mask.isNull()) {
        setMask(skin::shapeFromMask(mask));
    }
    const skin::Point corner = skin::keptOnScreen(pointOf(screenPos), size.width(), size.height(),
                                                  screenArea(screenPos, *this));
    move(corner.x, corner.y);
}

bool WarningDialog::confirm(QWidget* parent, QPoint screenPos, const PopupSkin& skin) {
    WarningDialog dialog(parent, screenPos, skin);
    return dialog.exec();
}

bool WarningDialog::exec() {
    confirmed_ = false;
    hover_ = skin::WarningButton::None;
    QEventLoop waiting;
    waiting_ = &waiting;
    show();
    // If the window is already hidden again, its hideEvent has passed and nothing would be left to
    // quit the loop.
    if (isVisible()) {
        waiting.exec(QEventLoop::DialogExec);
    }
    // The loop is local to this call, so a later hideEvent must not find its address.
    waiting_ = nullptr;
    return confirmed_;
}

void WarningDialog::answer(bool confirmed) {
    // Stored before close, whose hideEvent lets exec go on to return it.
    confirmed_ = confirmed;
    close();
}

void WarningDialog::hideEvent(QHideEvent*) {
    if (waiting_) {
        waiting_->quit();
    }
}

QImage WarningDialog::render() {
    const qreal ratio = devicePixelRatioF();
    QImage canvas = skin::skinCanvas(images_, kNormal, size(), ratio);
    if (!skin_.layouts) {
        return canvas;
    }
    skin::PagePlan plan;
    skin::planWarning(*skin_.layouts, hover_, plan);
    // The plan's image source is ignored: whatever the plan draws is taken from the over image.
    skin::drawPlan(
        canvas, plan,
        [this, ratio](skin::ImageSource) { return images_.loadSkinImage(kOver, ratio); },
        skin::languageFont(skin_.uiLanguage));
    return canvas;
}

void WarningDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Outside the outline the window is see-through where the desktop composites it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode replaces the old pixels; blending a transparent colour over them would change
    // nothing. The clip is set afterwards, so the area outside the mask is cleared too.
    painter.fillRect(rect(), Qt::transparent);
    if (!mask().isEmpty()) {
        painter.setClipRegion(mask());
    }
    painter.drawImage(0, 0, render());
}

void WarningDialog::setHover(skin::WarningButton button) {
    if (button == hover_) {
        return;
    }
    hover_ = button;
    update();
}

void WarningDialog::mouseMoveEvent(QMouseEvent* event) {
    if (skin_.layouts) {
        setHover(skin::warningButtonAt(*skin_.layouts, pointOf(event->position().toPoint())));
    }
}

void WarningDialog::mouseReleaseEvent(QMouseEvent* event) {
    // Without layouts there are no button areas to hit, which leaves Escape as the answer.
    if (event->button() != Qt::LeftButton || !skin_.layouts) {
        return;
    }
    // Looked up again at the release point, so the answer does not depend on a move event having
    // come first.
    setHover(skin::warningButtonAt(*skin_.layouts, pointOf(event->position().toPoint())));
    switch (hover_) {
        case skin::WarningButton::Confirm:
            answer(true);
            break;
        case skin::WarningButton::Cancel:
            answer(false);
            break;
        case skin::WarningButton::None:
            break;
    }
}

void WarningDialog::mousePressEvent(QMouseEvent* event) {
    // A popup closes on a press outside it; the warning waits for its answer instead.
    event->accept();
}

void WarningDialog::keyPressEvent(QKeyEvent* event) {
    // Only Escape answers (a cancel); Enter must not confirm by accident.
    if (event->key() == Qt::Key_Escape) {
        answer(false);
    }
    // Accepted for every key, so that none passes on to the parent window.
    event->accept();
}

}  // namespace mdx::app
