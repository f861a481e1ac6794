#pragma once

// What an editor command may change, taken as one value, and the file helpers that the
// editor's fault tests and its random walk share.
#include "editor/app_info.h"
#include "editor/module1.h"
#include "problem/live_shape.h"
#include "problem/step_record.h"
#include "support/file_bytes.h"
#include "support/store_records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

namespace morva {

// Everything a command may change, uncommitted edits of the live shape included.
struct EditorState {
    std::vector<StepRecord> records;
    std::int32_t current = 0;
    PlainLiveShape live;
    QString path;
    QString caption;
    QString status;

    static EditorState Of(const Module1& doc) {
        const StepStore& store = doc.Store();
        return EditorState{AllRecords(store),       store.CurrentStep(), ValuesOf(doc.Shape()),
                           store.CurrentFilePath(), doc.Caption(),       doc.StatusText()};
    }

    bool operator==(const EditorState& other) const {
        return records == other.records && current == other.current &&
               SameValues(live, other.live) && path == other.path && caption == other.caption &&
               status == other.status;
    }

    QString Describe() const {
        return QStringLiteral("step %1 of %2, live kind %3 %4x%5 at %6,%7, caption '%8', "
                              "file '%9', status '%10'")
            .arg(current)
            .arg(records.size())
            .arg(live.Shape())
            .arg(live.Width())
            .arg(live.Height())
            .arg(live.Left())
            .arg(live.Top())
            .arg(caption, path, status);
    }
};

// How QCOMPARE prints a state that differs.
inline char* toString(const EditorState& state) {
    const QByteArray text = state.Describe().toUtf8();
    char* copy = new char[static_cast<std::size_t>(text.size()) + 1];
    std::memcpy(copy, text.constData(), static_cast<std::size_t>(text.size()) + 1);
    return copy;
}

inline QString StatusLine(std::int32_t step, std::int32_t count) {
    return QStringLiteral("現在のステップ：") + QString::number(step) +
           QStringLiteral(" / 最大ステップ：") + QString::number(count);
}

// The main window's caption for a problem with this file, or with none.
inline QString CaptionFor(const QString& path) {
    const QString suffix = QStringLiteral(" - ") + kApplicationTitle;
    return path.isEmpty() ? QStringLiteral("新規ファイル") + suffix
                          : QFileInfo(path).fileName() + suffix;
}

// The live shape a load of record gives, through the store's own load.
inline PlainLiveShape Loaded(const StepRecord& record) {
    StepStore store;
    store.ReplaceSteps({record});
    PlainLiveShape shape;
    store.LoadStepIntoLiveShape(shape);
    return shape;
}

// Whether the live shape shows record exactly, as a load leaves it.
inline bool ShowsRecord(const LiveShape& live, const StepRecord& record) {
    return SameValues(live, Loaded(record));
}

} // namespace morva
