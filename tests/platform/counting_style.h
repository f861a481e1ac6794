#pragma once

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOption>
#include <functional>

namespace morva::test {

// The application's style, counting what it draws for the widgets counted (all by default):
// a look put back from a kept picture draws nothing through the style.
class CountingStyle final : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QApplication::style()->name()) {}

    mutable int draws = 0;
    std::function<bool(const QWidget*)> counted = [](const QWidget*) { return true; };

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        Count(widget);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        Count(widget);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        Count(widget);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    void Count(const QWidget* widget) const { draws += counted(widget) ? 1 : 0; }
};

} // namespace morva::test
