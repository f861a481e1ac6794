#pragma once

#include "platform/kept_look.h"

#include <QFont>
#include <QImage>
#include <QMenuBar>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

class QActionEvent;

namespace morva {

// A menu bar for a window that is hidden and shown again. Qt lays a menu bar's items out
// again at every showing, measuring and shaping each title, and draws them through the style
// at every painting: together the largest part of showing the main window again. This one
// lays out again only when something it shows has changed since (an item, the font, the
// style, the direction, its size or pixel ratio), and paints from the last two looks Qt drew
// of it, each kept under a key of everything the look shows.
class KeptMenuBar final : public QMenuBar {
    Q_OBJECT

public:
    explicit KeptMenuBar(QWidget* parent);

    // Keeps now, while its window is hidden, the look the bar will paint once the window is
    // shown active, and the inactive one too where the palette's inactive colours are the
    // active ones: a hidden bar draws with its active colours. The items stay laid out as
    // drawn, for the first showing too.
    void KeepLooksAhead();

protected:
    bool event(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What one item's look is drawn from.
    struct Item {
        QRect rect;
        qint64 state = 0;
        int type = 0;
        int checkType = 0;
        bool checked = false;
        bool checkable = false;
        QString text;
        qint64 icon = 0;
        int iconWidth = 0;
        int shortcutWidth = 0;
        QFont font;
        qint64 palette = 0;
        QRect menuRect;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Key {
        LookKey bar;
        std::vector<Item> items;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // As the bar stands now, or as it will in a window shown active or inactive.
    Key MakeKey(std::optional<bool> windowActive = std::nullopt) const;
    // Draws Qt's own look of the bar into a picture, outside any paint event, and keeps it.
    void Keep();
    // Qt's own look of the bar as it stands, drawn into a picture.
    QImage DrawLook();
    // The items stand as laid out for this size and ratio.
    void MarkLaidOut();

    KeptPictures<Key> kept_;
    bool keeping_ = false;
    bool keepAsked_ = false;
    // Whether the items stand as laid out at the last showing, for this size and ratio.
    bool laidOut_ = false;
    QSize laidOutSize_;
    qreal laidOutRatio_ = 0;
};

} // namespace morva
