#pragma once

#include <juce_core/juce_core.h>

struct sqlite3;
struct sqlite3_stmt;

namespace kp
{
/** One prepared SQLite statement, finalised when the object goes.

    Values reach the statement only through bind(); the text of the statement is the program's
    own. Not thread-safe: the owner's lock serialises all use of its connection. */
class SqlStatement
{
public:
    /** Prepares the text on the connection; isValid() tells whether that worked. */
    SqlStatement(sqlite3* connection, const char* sqlText);
    ~SqlStatement();

    bool isValid() const noexcept { return statement != nullptr; }

    /** Binds a value to the 1-based parameter index. */
    SqlStatement& bind(int index, juce::int64 value);
    SqlStatement& bind(int index, const juce::String& text);
    /** The bytes are copied by SQLite. */
    SqlStatement& bind(int index, const juce::MemoryBlock& blob);
    SqlStatement& bindNull(int index);

    /** Steps once; true while a row is available. After false, succeeded() tells whether the
        statement ran to its end or stopped on an error. */
    bool next();
    bool succeeded() const noexcept { return lastResult == doneResult; }

    /** Steps until the statement is done; true when it finished without an error. */
    bool run();


    juce::int64 getInt64(int column) const;
    int getInt(int column) const;
    bool isNull(int column) const;
    /** The column as text; empty when null or not valid UTF-8. */
    juce::String getText(int column) const;
    void copyBlob(int column, juce::MemoryBlock& out) const;

    /** Runs a text without values, e.g. a PRAGMA or a schema statement; true on success. */
    static bool execute(sqlite3* connection, const char* sqlText);

private:
    static constexpr int doneResult = 101; // SQLITE_DONE

    sqlite3_stmt* statement = nullptr;
    int lastResult = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SqlStatement)
};
} // namespace kp
