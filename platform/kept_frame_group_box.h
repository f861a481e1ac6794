#pragma once

#include "platform/kept_look.h"

#include <QGroupBox>
#include <QString>

namespace morva {

// A group box that paints from kept looks (KeptLooks) after its first painting. The style
// draws a large frame by stretching a picture over every row, which costs more than the rest
// of a window together.
class KeptFrameGroupBox final : public QGroupBox {
    Q_OBJECT

public:
    KeptFrameGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptLooks looks_;
};

} // namespace morva
