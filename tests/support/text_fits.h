#pragma once

// Whether a window shows its texts whole: no caption, label or list row cut, no text run
// into its neighbour. For tests of the windows at every desktop font size.
#include "platform/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QString>
#include <QToolButton>
#include <algorithm>

namespace morva::test {

using namespace Qt::StringLiterals;

inline QString Where(const QWidget* w) {
    return w->window()->objectName() + u" / "_s + w->objectName();
}

// What a widget needs to show its text whole, where it is not enough; empty when it is.
inline QString Clipped(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || !label->isVisibleTo(label->window())) {
            return {};
        }
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            return needs > label->height()
                       ? u"%1 needs %2 px of height, has %3"_s.arg(Where(w)).arg(needs).arg(
                             label->height())
                       : QString();
        }
        const QSize needs = label->sizeHint();
        return needs.width() > label->width() || needs.height() > label->height()
                   ? u"%1 needs %2x%3, has %4x%5"_s.arg(Where(w))
                         .arg(needs.width())
                         .arg(needs.height())
                         .arg(label->width())
                         .arg(label->height())
                   : QString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty() || !button->isVisibleTo(button->window())) {
            return {};
        }
        // The text itself with a little room each side (the style's own padding around a
        // caption is more than a person needs to read it whole), under the icon if any.
        const QFontMetrics metrics = button->fontMetrics();
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        const auto* tool = qobject_cast<QToolButton*>(button);
        const bool under =
            tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
        const QSize needs(metrics.horizontalAdvance(text) + 6,
                          metrics.height() + 2 + (under ? tool->iconSize().height() + 2 : 0));
        return needs.width() > button->width() || needs.height() > button->height()
                   ? u"%1 needs %2x%3, has %4x%5"_s.arg(Where(w))
                         .arg(needs.width())
                         .arg(needs.height())
                         .arg(button->width())
                         .arg(button->height())
                   : QString();
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        const int needs = box->fontMetrics().horizontalAdvance(box->title()) + 8;
        return needs > box->width()
                   ? u"%1's caption needs %2 px, has %3"_s.arg(Where(w)).arg(needs).arg(
                         box->width())
                   : QString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A line of text inside its frame.
        const int needs = edit->fontMetrics().height() + 2;
        return needs > edit->height()
                   ? u"%1 needs %2 px of height, has %3"_s.arg(Where(w)).arg(needs).arg(
                         edit->height())
                   : QString();
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        // As many whole rows as the layout shows at its own font: three.
        const int shown = (list->height() - 2 * list->frameWidth()) / list->sizeHintForRow(0);
        return shown < 3 ? u"%1 shows %2 whole rows"_s.arg(Where(w)).arg(shown) : QString();
    }
    return {};
}

// Where a widget draws: a one-line label only where its letters are (a full-width colon
// ends in blank space); anything else in the whole of its place.
inline QRect Ink(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (label == nullptr || label->wordWrap()) {
        return w->geometry();
    }
    const QRect letters = label->fontMetrics().tightBoundingRect(label->text());
    return QRect(w->x(), w->y(), std::min(w->width(), letters.right() + 1), w->height());
}

// Texts that stand side by side must not run into each other.
inline QString Overlap(QWidget* window) {
    QList<QWidget*> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() == window &&
            (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
             qobject_cast<QAbstractButton*>(w)) &&
            w->isVisibleTo(window) && w->parentWidget() != nullptr &&
            !qobject_cast<QStatusBar*>(w->parentWidget())) {
            texts.append(w);
        }
    }
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            // Neighbours of the layout may share their edge, and each edge is rounded to a
            // pixel on its own; more is text on text.
            const QRect both = Ink(texts[i]) & Ink(texts[j]);
            if (texts[i]->parentWidget() == texts[j]->parentWidget() && both.width() > 2 &&
                both.height() > 2) {
                return Where(texts[i]) + u" runs into "_s + texts[j]->objectName();
            }
        }
    }
    return {};
}

// The desktop's font at a size, with the layout following it, for as long as this lives.
class DesktopFontSize {
public:
    explicit DesktopFontSize(qreal points) : desktop_(QApplication::font()) {
        QFont font = desktop_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        FollowDesktopFontSize(points);
    }
    ~DesktopFontSize() {
        FollowDesktopFontSize(kLayoutFontPoints);
        QApplication::setFont(desktop_);
    }
    DesktopFontSize(const DesktopFontSize&) = delete;
    DesktopFontSize& operator=(const DesktopFontSize&) = delete;

private:
    QFont desktop_;
};

// Every text of window (not of the windows it holds) that is cut or runs into another.
inline QString TextsCut(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) {
            continue;
        }
        if (const QString cut = Clipped(w); !cut.isEmpty()) {
            return cut;
        }
    }
    return Overlap(window);
}

} // namespace morva::test
