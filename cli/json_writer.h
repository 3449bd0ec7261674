#pragma once
// Writes one JSON document piece by piece into a ReportStream, so that a report listing
// millions of findings never exists whole in memory. The writer keeps only the stack of
// open containers. Containers are laid out one member per line, indented by four blanks,
// or on one line ("inline"), which suits points and small records.
//
// Numbers: integers are written as integers; a finite double is written in the shortest
// form that reads back to the very same double and always reads as a double (a decimal
// point or an exponent: 1.0, 0.5, 1e+21, never 1 or 1000000000000000000000); NaN and the
// infinities, which JSON cannot hold, are the strings "NaN", "Infinity" and "-Infinity".

#include "report_stream.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

// The JSON text of a double as described above, without quotes for finite values.
std::string jsonNumberText(double value);

class JsonWriter {
  public:
    enum class Layout { Lines, Inline };

    explicit JsonWriter(ReportStream& stream);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Containers. Inside an object every value follows a key(); inside an array it does not.
    void beginObject(Layout layout = Layout::Lines);
    void endObject();
    void beginArray(Layout layout = Layout::Lines);
    void endArray();
    void key(std::string_view name);

    // Values.
    void string(std::string_view utf8);
    void string(const char* utf8) { string(std::string_view(utf8)); }
    void string(const QString& text);
    void integer(std::uint64_t value);
    void integer(std::int64_t value);
    void integer(int value) { integer(static_cast<std::int64_t>(value)); }
    void number(double value);
    void boolean(bool value);
    void null();

    // Ends the document with a line feed.
    // - Needs every container to be closed.
    void finish();

  private:
    struct Open {
        Layout layout;
        bool object; // false: an array
        bool empty;  // no member written yet
    };
    // The separator and indentation before a member of the innermost container.
    void beforeMember();
    void beforeValue();
    // A line feed and the indentation of `depth` open containers.
    void newLine(std::size_t depth);
    void raw(std::string_view bytes) { stream_.write(bytes); }

    ReportStream& stream_;
    std::vector<Open> open_;
    bool afterKey_ = false;
};

} // namespace ZedirOruveved
