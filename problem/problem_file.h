#pragma once

#include "problem/step_record.h"

#include <QString>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morva {

// The problem file: ASCII, CR LF after every line, the header, then one line a step with
// the columns kind, height, width, left, top (left before top, unlike StepRecord).
inline constexpr std::string_view kProblemHeader =
    "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop";

// The one file type both programs offer in their file dialogs: "description|pattern".
inline const QString kProblemFileFilter = QStringLiteral("MORVAｾｰﾌﾞﾃﾞｰﾀ|*.csv");

// Kind, height, width, left and top in plain decimal, joined by commas; no line end.
std::string FormatStepLine(const StepRecord& record);

// The text after the first separating comma. The first character is never taken as the
// separator, so a field always has at least one character. nullopt: no separating comma.
std::optional<std::string_view> DropFirstField(std::string_view text);

// Five fields, each an optional minus sign and digits within the 32-bit range.
std::optional<StepRecord> ParseStepLine(std::string_view line);

// A save's outcome: true when the file holds the records, otherwise why not.
struct WriteResult {
    // The system's cause (ENOSPC, EACCES, EROFS, ENOENT, ENAMETOOLONG...).
    std::error_code error;
    // The path names a folder, fifo, device or socket: nothing was written.
    bool notAFile = false;
    explicit operator bool() const { return !error && !notAFile; }
};

// Writes the whole file or nothing: the bytes go to a temporary file beside the target,
// which replaces the target only once every byte is written and on disk. On failure the
// previous file is untouched and no temporary file is left.
WriteResult WriteStepRecords(const QString& path, std::span<const StepRecord> records);
// The same for records held in several arrays, written one after the other.
WriteResult WriteStepRecords(const QString& path,
                             std::span<const std::span<const StepRecord>> pieces);

// Why a read was refused.
struct ReadRefusal {
    enum class Why {
        Unreadable,   // the system's cause in error: no such file, no permission...
        NotAFile,     // a folder, fifo, device or socket
        NoSteps,      // no line after the first, or only empty ones
        Malformed,    // line: not five decimal integers within 32 bits, joined by commas
        KindOutside,  // line: a kind other than 0 to 5
        NegativeSize, // line: a negative height or width
        TooManySteps, // more steps than a step number can count
        NoMemory,     // no room for the steps
    };
    Why why = Why::Unreadable;
    std::error_code error;
    std::int64_t line = 0; // 1-based, as a text editor counts lines; the header is line 1
};

// The records of a problem file in file order, or nullopt. The first line is skipped
// unread, empty lines are skipped, lines may end in CR LF, LF or CR. A file with no data
// line, a malformed line, a kind outside 0..5 or a negative size fails the whole read.
// refused, where given, says why the read failed; it is left alone when the read worked.
std::optional<std::vector<StepRecord>> ReadStepRecords(const QString& path,
                                                       ReadRefusal* refused = nullptr);

} // namespace morva
