/*
 * Runs the program's one window from start to stop. The start reads the language, opens the mouse
 * and adds the tray icon; exitProgram() ends everything once, guarded by exited_. Closing the
 * window otherwise only hides or minimises it. shown_ is the state behind the tray tip and the
 * checked profile, and is changed on the window's thread only: calls that may come from a worker
 * are queued to it. Painting copies the image that pageSource_ composes, cut to shape_.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTextStream>
#include <QThread>
#include <QWindow>
#include <utility>

#include "app/about_dialog.h"
#include "app/key_filter.h"
#include "app/menu_tree.h"
#include "app/program_icon.h"
#include "app/skin/skin_fonts.h"
#include "app/ui_language.h"
#include "session/mouse_connection.h"

namespace mdx::app {

// Members are initialised in the header's order, so icon_ has to stay declared before tray_, which
// is built from it.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      session_(session),
      icon_(programIcon()),
      tray_(icon_) {
    // Every pixel comes from the composed page, or is cleared outside the outline: nothing is
    // erased before a paint. The alpha channel lets the cut corners show the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(kDefaultSize);

    // The macro editor's controls: black background, white text, the language font.
    QPalette colours = palette();
    // setColor() without a colour group sets the active, inactive and disabled colours alike.
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        colours.setColor(role, Qt::black);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, Qt::white);
    }
    setPalette(colours);

    // Installed on the application rather than on this widget, so the keys work whichever of the
    // program's widgets has the focus.
    auto* keys = new KeyFilter(this);
    qApp->installEventFilter(keys);
    connect(keys, &KeyFilter::windowMenuRequested, this, &MainWindow::openWindowMenuAtCorner);
    connect(keys, &KeyFilter::closeRequested, this, &MainWindow::closeToTray);

    connect(&tray_, &TrayIcon::showWindowRequested, this, &MainWindow::showAndRestore);
    connect(&trayMenu_, &SkinMenu::commandChosen, this, &MainWindow::onTrayCommand);
    setWindowIcon(icon_);
}

MainWindow::~MainWindow() = default;

// Has to run before openMouse(), whose prompts are worded in uiLanguage_. Font, menus and title
// change only with applyLanguage().
void MainWindow::takeLanguageFromSession() {
    uiLanguage_ = session_.profiles().uiLanguage();
}

// True lets the start go on, which includes a mouse that is present but may not be opened. On
// false exitProgram() has already run, so hasExited() is true.
bool MainWindow::openMouse() {
    session_.setStayAlive(session_.profiles().keepRunning());
    // Unsaved edits in the window survive a re-apply; Save and Apply store them.
    session_.setKeepsEdits(true);
    if (const Status opened = session_.openMouse(); !opened) {
        showMessageHere(QString::fromStdString("mdx-gmouse: " + opened.message()));
    } else if (session_.hasMouse()) {
        return true;
    } else if (const MouseProblem& problem = session_.mouseProblem();
               problem.kind == MouseProblem::Kind::NoAccess) {
        // The user can still edit, save and export the profiles; nothing is sent.
        showMessageHere(QString::fromStdString(noAccessMessage(problem.node, uiLanguage_)));
        return true;
    } else if (!problem.text.empty()) {
        QTextStream(stderr) << "mdx-gmouse: " << QString::fromStdString(problem.text) << '\n';
    }
    // Reached when opening failed and when no mouse was found. After a failure the user gets two
    // messages: the error, then this prompt.
    showMessageHere(QString::fromStdString(plugInPrompt(uiLanguage_)));
    exitProgram();
    return false;
}

void MainWindow::addTrayIcon() {
    // What the start's apply left; later changes come through showState.
    shown_ = session_.residentState();
    trayMenu_.checkChoice(selectProfileCommand(shown_.currentProfile));
    tray_.add(stateTip(shown_));
}

void MainWindow::showState(const ResidentState& state) {
    shown_ = state;
    tray_.setTip(stateTip(shown_));
    trayMenu_.checkChoice(selectProfileCommand(shown_.currentProfile));
}

void MainWindow::applyLanguage() {
    const QFont font = skin::languageFont(uiLanguage_);
    setFont(font);
    trayMenu_.setItemFont(font);
    macroMenu_.setItemFont(font);
    trayMenu_.load(PopupMenu::Tray, uiLanguage_);
    macroMenu_.load(PopupMenu::EventList, uiLanguage_);
    trayMenu_.checkChoice(selectProfileCommand(shown_.currentProfile));
    tray_.setMenu(trayMenu_.popupMenu());
    shown_.language = uiLanguage_;
    tray_.setTip(stateTip(shown_));
    setWindowTitle(languageTitle(uiLanguage_));
}

void MainWindow::exitProgram() {
    if (exited_) {
        return;
    }
    // Set before the first signal, so a slot that calls exitProgram() again returns at once, and
    // closeEvent() accepts a close from here on.
    exited_ = true;
    emit exitStarted();
    tray_.remove();
    session_.exitSequence();
    hide();
    emit programExited();
}

void MainWindow::showAndRestore() {
    if (exited_) {
        return;
    }
    show();
    // Clears only the minimised bit, so a maximised or full-screen state would survive.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void MainWindow::closeToTray() {
    if (tray_.isAvailable()) {
        hide();
        tray_.add(stateTip(shown_));
    } else if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        showMinimized();
    } else {
        hide();
    }
}

void MainWindow::startSystemMove() {
    // There is no window handle until the native window has been created.
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void MainWindow::setSkinSize(const QSize& size) {
    setFixedSize(size);
}

// The mask limits input; the copy in shape_ is for paintEvent(), which takes an empty region as no
// outline and paints everything.
void MainWindow::setShape(const QRegion& region) {
    shape_ = region;
    setMask(region);
}

void MainWindow::showMessage(std::string_view text) {
    // Copied with its length, as a string_view need not end in a zero, and before queueing, as the
    // caller's buffer may be gone when the lambda runs.
    const QString message = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (QThread::currentThread() == thread()) {
        showMessageHere(message);
    } else {
        // Queued, not awaited: a worker must never wait for the window.
        QMetaObject::invokeMethod(
            this, [this, message] { showMessageHere(message); }, Qt::QueuedConnection);
    }
}

// Window thread only. A handler comes first, even while messages are held; then the holding list;
// then a box.
void MainWindow::showMessageHere(const QString& text) {
    if (messageHandler_) {
        messageHandler_(text);
        return;
    }
    if (holdingMessages_) {
        heldMessages_.append(text);
        return;
    }
    openMessageBox(text);
}

// The flag falls first, so a message that arrives meanwhile opens directly. exchange() empties the
// list before the loop, so nothing is shown twice.
void MainWindow::showHeldMessages() {
    holdingMessages_ = false;
    for (const QString& text : std::exchange(heldMessages_, {})) {
        openMessageBox(text);
    }
}

void MainWindow::openMessageBox(const QString& text) {
    // A hidden window is not used as the parent. The box deletes itself on closing, since nobody
    // here keeps the pointer.
    auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, isVisible() ? this : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    ++openMessages_;
    connect(box, &QDialog::finished, this, [this] {
        // With two boxes open the count goes 2, 1, 0, and messagesClosed() is emitted once, at 0.
        if (--openMessages_ == 0) {
            emit messagesClosed();
        }
    });
    box->show();
}

void MainWindow::requestRepaint() {
    // The session asks from its own threads when the mouse comes or goes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Asked when the queued call runs, not when it was requested, so several requests in a
            // row all end on the latest connection state.
            shown_.connected = session_.hasMouse();
            tray_.setTip(stateTip(shown_));
            update();
        },
        Qt::QueuedConnection);
}

void MainWindow::requestExit() {
    // The flag is set at once, on the calling thread, so the start can see it before any event
    // loop has run the queued exitProgram().
    exitRequested_ = true;
    QMetaObject::invokeMethod(this, &MainWindow::exitProgram, Qt::QueuedConnection);
}

void MainWindow::onTrayCommand(MenuCommand command) {
    switch (command) {
        case MenuCommand::ShowWindow:
            showAndRestore();
            break;
        case MenuCommand::ExitProgram:
            exitProgram();
            break;
        case MenuCommand::AppProfiles:
            emit appProfilesRequested();
            break;
        default:
            // profileOfCommand() gives 0 for a command that chooses no profile; such a command is
            // ignored.
            if (const int profile = profileOfCommand(command); profile != 0) {
                emit profileChosen(profile);
            }
            break;
    }
}

void MainWindow::openWindowMenu(QPoint globalPos) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("&Restore"), this, &MainWindow::showAndRestore)->setEnabled(isMinimized());
    menu->addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
    menu->addAction(tr("&Close"), this, &MainWindow::closeToTray);
    menu->addSeparator();
    menu->addAction(appProfilesText(uiLanguage_), this, &MainWindow::appProfilesRequested);
    menu->addAction(QStringLiteral("&About MDX_GMouse..."), this, &MainWindow::showAbout);
    // The way out where there is no tray: the tray menu's own exit.
    menu->addSeparator();
    menu->addAction(exitProgramText(uiLanguage_), this, &MainWindow::exitProgram);
    menu->popup(globalPos);
}

void MainWindow::showAbout() {
    AboutDialog about(windowIcon(), this);
    about.exec();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Source mode replaces pixels with their alpha. With the default blending, filling with
    // transparent would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QRegion inside = event->region();
    if (!shape_.isEmpty()) {
        for (const QRect& rect : event->region() - shape_) {
            painter.fillRect(rect, Qt::transparent);
        }
        inside &= shape_;
        // The page is drawn as a whole image from the corner, so without this clip it would paint
        // over the pixels just cleared outside the outline.
        painter.setClipRegion(inside);
    }
    if (pageSource_) {
        painter.drawImage(0, 0, pageSource_(inside));
    } else {
        painter.fillRect(rect(), Qt::black);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exited_) {
        event->accept();
        return;
    }
    // Ignoring the event keeps Qt from closing the window; closeToTray() decides between hiding
    // and minimising.
    event->ignore();
    closeToTray();
}

}  // namespace mdx::app
