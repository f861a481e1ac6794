#pragma once

#include "editor/editor_windows.h"
#include "editor/module1.h"
#include "editor/shape_widget.h"
#include "problem/step_record.h"
#include "support/fake_hive.h"
#include "support/recording_launcher.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace morva {

// The editor as main builds it, with scripted boxes and a counted end of the process.
// Unless told to stay on the title window, it stands where New on the title window leads.
struct Editor {
    ScriptedDialogs dialogs{kApplicationTitle};
    Module1 module{dialogs};
    FakeHive hive;
    RecordingLauncher launcher;
    EditorWindows windows{module, hive, launcher};
    FrmMain& frmMain = windows.frmMain;
    FrmSelectShape& frmSelectShape = windows.frmSelectShape;
    FrmSize& frmSize = windows.frmSize;
    FrmTitle& frmTitle = windows.frmTitle;

    enum class Start { MainWindow, TitleWindow };
    explicit Editor(Start start = Start::MainWindow) {
        module.EndProcess = [] {};
        windows.Start();
        if (start == Start::MainWindow) {
            module.NewFromTitle();
            QVERIFY(QTest::qWaitForWindowExposed(&frmMain));
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&frmTitle));
        }
    }

    LiveShape& Shape() { return module.Shape(); }
    StepStore& Store() { return module.Store(); }

    template <typename T = QWidget> T* Find(const char* name) {
        return frmMain.findChild<T*>(QString::fromLatin1(name));
    }
    QGroupBox* Frame1() { return Find<QGroupBox>("Frame1"); }
    QAction* Action(const char* name) { return Find<QAction>(name); }

    // optControl(index): every button of the array is named optControl and carries its index.
    QAbstractButton* Tool(int index) {
        const QList<QAbstractButton*> buttons =
            frmMain.findChildren<QAbstractButton*>(QStringLiteral("optControl"));
        for (QAbstractButton* b : buttons) {
            if (b->property("index").toInt() == index) {
                return b;
            }
        }
        return nullptr;
    }
    void ChooseTool(int index) { QTest::mouseClick(Tool(index), Qt::LeftButton); }

    // A click in the play area, far from the shape unless told otherwise.
    void ClickPlayArea(Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(300, 300)) {
        // A click activates the window it lands in; the offscreen platform needs telling.
        if (!frmMain.isActiveWindow()) {
            frmMain.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&frmMain));
        }
        QTest::mouseClick(Frame1(), button, {}, at);
    }

    // The pointer over the play area at a point in pixels, the corner (0, 0) included.
    void MovePointer(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Frame1()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Frame1(), &move);
    }

    void SetShape(float height, float width, float top = 240, float left = 120) {
        Shape().SetTop(top);
        Shape().SetLeft(left);
        Shape().SetHeight(height);
        Shape().SetWidth(width);
    }
};

struct ModalRun {
    bool seen = false;     // a modal window came up and act ran on it
    bool leftOpen = false; // act left it open, and it was closed for it
};

// Runs trigger, which opens a modal window; act then works on that window from inside its
// event loop, once it is up and has the focus, as a user would. Whatever act does, the
// window is closed afterwards so a fault cannot hang the test. pollMs: how often to look.
inline ModalRun RunModalWindow(const std::function<void()>& trigger,
                               const std::function<void(QWidget*)>& act, int pollMs) {
    ModalRun run;
    QTimer timer;
    timer.setInterval(pollMs);
    const QDeadlineTimer deadline(5000);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || (!modal->isActiveWindow() && !deadline.hasExpired())) {
            if (modal == nullptr && deadline.hasExpired()) {
                timer.stop();
            }
            return;
        }
        timer.stop();
        run.seen = true;
        act(modal);
        if (modal->isVisible()) {
            run.leftOpen = true;
            modal->close();
        }
    });
    timer.start();
    trigger();
    timer.stop();
    return run;
}

// RunModalWindow for a window that must come up. Returns whether act left it open.
inline bool RunModal(const std::function<void()>& trigger,
                     const std::function<void(QWidget*)>& act) {
    const ModalRun run = RunModalWindow(trigger, act, 5);
    if (!run.seen) {
        qWarning("no modal window appeared");
    }
    return run.leftOpen;
}

// The desktop's font made larger for as long as this lives, and put back after.
class LargerDesktopFont {
public:
    explicit LargerDesktopFont(qreal scale) : desktop_(QApplication::font()) {
        QFont large = desktop_;
        large.setPointSizeF(desktop_.pointSizeF() * scale);
        QApplication::setFont(large);
    }
    ~LargerDesktopFont() { QApplication::setFont(desktop_); }
    LargerDesktopFont(const LargerDesktopFont&) = delete;
    LargerDesktopFont& operator=(const LargerDesktopFont&) = delete;

    // The scales a dialog's texts are tried at: the desktop's own, and two larger.
    static void Rows() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("twice as large") << 2.0;
        QTest::newRow("three times as large") << 3.0;
    }

private:
    QFont desktop_;
};

inline StepRecord Rec(int kind, int height, int width, int top, int left) {
    return StepRecord{kind, height, width, top, left};
}

} // namespace morva

Q_DECLARE_METATYPE(morva::StepRecord)
Q_DECLARE_METATYPE(morva::MessageAnswer)
