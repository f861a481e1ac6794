#pragma once

#include <QAccessible>

class QWidget;

namespace morva {

// Tells assistive technology what a widget is when Qt's own guess is wrong: a checkable
// tool button of an exclusive group is a radio button, a plain top-level widget a frame.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace morva
