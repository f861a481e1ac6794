#pragma once

#include "platform/kept_look.h"

#include <QGroupBox>
#include <QString>

namespace morva {

// A group box that paints from kept looks (KeptLooks) from its second painting on. The style
// draws a large frame by stretching a picture over every row, which costs more than the rest
// of a window together. The first painting is drawn straight, so that no window's first frame waits
// for the keeping.
class KeptFrameGroupBox final : public QGroupBox {
    Q_OBJECT

public:
    KeptFrameGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptLooks looks_;
    bool paintedOnce_ = false;
};

} // namespace morva
