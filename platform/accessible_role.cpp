/*
 * Makes a widget report a chosen role to assistive technology. SetAccessibleRole stores the role
 * as a dynamic property on the widget, and Factory, which Qt asks for an interface, reads it back
 * and builds a RoleOverride. Widgets without the property are left to Qt. RoleOverride also
 * supplies the button state, name and press action, which the generic QAccessibleWidget does not
 * take from a button.
 */
#include "platform/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace morva {

namespace {

constexpr const char* kRoleProperty = "morvaAccessibleRole";

class RoleOverride final : public QAccessibleWidget {
public:
    RoleOverride(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
        }
        return s;
    }

    // An accessible name set on the widget wins. Otherwise a button gives its caption without the
    // mnemonic mark, so "&Save" reads as "Save", and a window gives its title.
    QString text(QAccessible::Text kind) const override {
        // A button is named by its own caption, not by the frame around it.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
                return QString(button->text()).remove(QLatin1Char('&'));
            }
            if (widget()->isWindow()) {
                return widget()->windowTitle();
            }
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        // A picture is looked at, not pressed.
        if (qobject_cast<const QAbstractButton*>(widget()) != nullptr &&
            role() != QAccessible::Graphic) {
            return {pressAction()};
        }
        return QAccessibleWidget::actionNames();
    }

    // Accepts the press under the same conditions as actionNames offers it; the two must change
    // together. Other names, and a button shown as a Graphic, go to the base class.
    void doAction(const QString& name) override {
        if (auto* button = qobject_cast<QAbstractButton*>(widget());
            button && name == pressAction() && role() != QAccessible::Graphic) {
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Returning nullptr lets Qt try its other factories, so this one affects only widgets that carry
// the role property.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    return new RoleOverride(widget, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // The static's initializer runs once per process, so the factory is installed on the first
    // call only.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // Must be set before the query below, since Factory reads it when that query makes the
    // interface. An interface with another role, such as one from an earlier call, is dropped from
    // Qt's cache.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    // With a screen reader listening, Qt may have made the widget's interface as the widget
    // was made; the next one asked for comes from the factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made != nullptr && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace morva
