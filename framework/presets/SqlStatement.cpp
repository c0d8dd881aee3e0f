/*
 * Wraps the life of one SQLite statement: prepare, bind, step, read columns, finalise. Stepping
 * records SQLite's last result code, from which succeeded() later tells a finished statement from
 * a failed one. Column getters read the current row, so they belong after a next() that returned
 * true.
 */
#include "framework/presets/SqlStatement.h"

#include "framework/core/util/Utf8Text.h"

#include <sqlite3.h>

// The header repeats the number so that it need not include sqlite3.h; this stops the build if the
// two ever differ.
static_assert(SQLITE_DONE == 101, "SqlStatement::doneResult must match SQLITE_DONE");

namespace kp
{
SqlStatement::SqlStatement(sqlite3* connection, const char* sqlText)
{
    if (connection == nullptr ||
        sqlite3_prepare_v2(connection, sqlText, -1, &statement, nullptr) != SQLITE_OK)
    {
        // Finalising a null pointer does nothing, so this also covers a null connection.
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(statement);
}

SqlStatement& SqlStatement::bind(int index, juce::int64 value)
{
    sqlite3_bind_int64(statement, index, (sqlite3_int64)value);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes() counts the terminating zero, so "abc" gives 4 and 3 bytes are bound.
    // SQLITE_TRANSIENT makes SQLite copy them before the call returns.
    sqlite3_bind_text(statement, index, utf8.getAddress(), (int)utf8.sizeInBytes() - 1,
                      SQLITE_TRANSIENT);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const juce::MemoryBlock& blob)
{
    // A zero-length blob must still be a blob, not NULL: SQLite binds NULL for a null pointer.
    static const char emptyBlob = 0;
    const void* data = blob.getSize() > 0 ? blob.getData() : &emptyBlob;
    sqlite3_bind_blob64(statement, index, data, (sqlite3_uint64)blob.getSize(), SQLITE_TRANSIENT);
    return *this;
}

SqlStatement& SqlStatement::bindNull(int index)
{
    sqlite3_bind_null(statement, index);
    return *this;
}

bool SqlStatement::next()
{
    if (statement == nullptr)
    {
        // Without this code, succeeded() would not reflect the attempt to step a statement that
        // was never prepared.
        lastResult = SQLITE_MISUSE;
        return false;
    }

    lastResult = sqlite3_step(statement);
    return lastResult == SQLITE_ROW;
}

// Rows produced on the way are discarded. A statement that failed to prepare returns false.
bool SqlStatement::run()
{
    while (next())
    {
    }

    return succeeded();
}

// Columns count from 0, unlike the parameters of bind(). SQL NULL reads as 0.
juce::int64 SqlStatement::getInt64(int column) const
{
    return (juce::int64)sqlite3_column_int64(statement, column);
}

int SqlStatement::getInt(int column) const
{
    return sqlite3_column_int(statement, column);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

juce::String SqlStatement::getText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The byte count must be asked for after the text, because fetching the text may convert the
    // value and change its size.
    const auto numBytes = sqlite3_column_bytes(statement, column);
    // A damaged or hostile file may hold any bytes; JUCE's decoder reads past malformed ones.
    return text != nullptr && isValidUtf8Text(text, (size_t)numBytes)
               ? juce::String::fromUTF8(text, numBytes)
               : juce::String();
}

void SqlStatement::copyBlob(int column, juce::MemoryBlock& out) const
{
    // SQLite returns null for a zero-length blob as well as for NULL, so both leave the output
    // empty.
    const auto* data = sqlite3_column_blob(statement, column);
    const auto numBytes = (size_t)sqlite3_column_bytes(statement, column);

    if (data != nullptr)
        out.replaceAll(data, numBytes);
    else
        out.reset();
}

bool SqlStatement::execute(sqlite3* connection, const char* sqlText)
{
    // The text may hold several statements separated by semicolons; execution stops at the first
    // error.
    return connection != nullptr &&
           sqlite3_exec(connection, sqlText, nullptr, nullptr, nullptr) == SQLITE_OK;
}
} // namespace kp
