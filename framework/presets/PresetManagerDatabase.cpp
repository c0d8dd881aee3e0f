// PresetManager: the file's schema, opening and bringing older layouts up to date, the user
// version, and the row statements of the edits.
#include "framework/presets/PresetManager.h"

#include "framework/presets/SqlStatement.h"

#include <sqlite3.h>

namespace kp
{
namespace
{
// The last two columns are the ones openLocked adds to older files, so a change to either has to
// be made in both places.
const char* const createBanksTable =
    "CREATE TABLE banks(bankid INTEGER PRIMARY KEY,bankindex INTEGER NOT NULL,name VARCHAR(255) "
    "NOT NULL,created_with_version_code INTEGER NOT NULL,allow_condition TEXT NOT NULL DEFAULT '')";
const char* const createContentsTable =
    "CREATE TABLE presetcontents(contentid INTEGER PRIMARY KEY,content BLOB NOT NULL)";
// A NULL contentid marks a slot without content. Both foreign keys are deferred: inside a
// transaction rows may be deleted or added in any order, and the references only have to be right
// at commit.
const char* const createPresetsTable =
    "CREATE TABLE presets(presetid INTEGER PRIMARY KEY,bankid INTEGER NOT NULL,presetindex "
    "INTEGER NOT NULL,name VARCHAR(255) NOT NULL,flag INTEGER DEFAULT 0,contentid INTEGER,FOREIGN "
    "KEY(bankid) REFERENCES banks(bankid) DEFERRABLE INITIALLY DEFERRED,FOREIGN KEY(contentid) "
    "REFERENCES presetcontents(contentid) DEFERRABLE INITIALLY DEFERRED)";
} // namespace

// Returns true only when the open and all five statements succeed. A file that already holds these
// tables makes CREATE TABLE fail, so the result is false and that file stays on disk.
bool PresetManager::createDatabase(const juce::File& file)
{
    // Has to be read before the open, which may itself create the file.
    const auto existed = file.exists();
    sqlite3* db = nullptr;
    auto ok = sqlite3_open_v2(file.getFullPathName().toRawUTF8(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;

    // After the first failure the && skips the remaining statements, which also keeps them off a
    // handle whose open failed.
    for (const auto* text : {"PRAGMA foreign_keys = 1", "PRAGMA user_version = 0", createBanksTable,
                             createContentsTable, createPresetsTable})
        ok = ok && SqlStatement::execute(db, text);

    // Needed after a failed open too, since SQLite usually still hands back a handle then. It
    // comes before the delete because some platforms refuse to delete an open file.
    sqlite3_close_v2(db);

    // A half-made new file would pass later "missing or empty" tests and never be replaced.
    if (!ok && !existed)
        file.deleteFile();

    return ok;
}

// Runs in a fixed order: open, check the file, test writing, add missing columns, repair the slots
// and finally load the cache. Each step relies on what the earlier ones have established.
bool PresetManager::openLocked(bool readWrite)
{
    closeConnection();

    // Neither choice includes SQLITE_OPEN_CREATE, so a missing file is an error here and isn't
    // replaced by an empty database.
    const auto flags = readWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;

    if (sqlite3_open_v2(databaseFile.getFullPathName().toRawUTF8(), &connection, flags, nullptr) !=
        SQLITE_OK)
        return false;

    writable = readWrite;
    // -1 stands for "version not known", and importNewFactoryBanks reads the version again when it
    // finds it.
    cachedUserVersion = -1;

    if (connection == nullptr)
        return false;

    // Another program reading the file holds its lock briefly; waiting for it keeps edits from
    // failing.
    sqlite3_busy_timeout(connection, busyTimeoutMs);

    cachedUserVersion = readUserVersion();

    // Reading the version is the first real access to the file, so one that isn't a database is
    // turned away here, before any table is scanned.
    if (cachedUserVersion < 0 || !passesQuickCheck())
        return false;

    if (readWrite)
    {
        // A zero-length file holds no database; the write test would turn it into one and it
        // would no longer count as empty for the start-up's seeding.
        if (databaseFile.existsAsFile() &&
            (databaseFile.getSize() == 0 || !databaseFile.hasWriteAccess()))
            return false;

        // SQLite can quietly open a write-protected file read-only although writing was asked for.
        // Storing the version just read, say 5 over 5, shows whether writes work without changing
        // any value.
        if (!writeUserVersion(cachedUserVersion))
            return false;
    }

    // SQLite accepts a new NOT NULL column only with a default that isn't NULL. Banks already in
    // the file therefore count as made with the current version.
    if (!hasColumn(connection, "banks", "created_with_version_code"))
        SqlStatement::execute(connection, ("ALTER TABLE banks ADD COLUMN created_with_version_code "
                                           "INTEGER NOT NULL DEFAULT '" +
                                           juce::String(currentVersionCode) + "'")
                                              .toRawUTF8());

    if (!hasColumn(connection, "banks", "allow_condition"))
        SqlStatement::execute(
            connection, "ALTER TABLE banks ADD COLUMN allow_condition TEXT NOT NULL DEFAULT ''");

    // Slots are put in order before the cache is loaded. In a read-only connection nothing can be
    // mended, so a bank with a missing, doubled or out-of-range slot makes the open fail.
    if (isFixedSlotMode() && !repairFixedSlots())
        return false;

    SqlStatement::execute(connection, "PRAGMA foreign_keys = 1");
    return reloadCache();
}

bool PresetManager::passesQuickCheck()
{
    // A damaged b-tree can make a scan return the same rows forever; refuse it first.
    SqlStatement check(connection, "PRAGMA quick_check(1)");
    // The argument 1 stops the check at the first problem. An intact file yields a single row
    // "ok"; no row at all counts as damage.
    return check.next() && check.getText(0) == "ok";
}

// Makes every bank hold one row for each index from 0 to presetsPerBank - 1. With four slots and
// rows at 0, 1, 1 and 7, the second 1 and the 7 are listed for deletion, and empty rows are
// inserted at 2 and 3.
bool PresetManager::repairFixedSlots()
{
    juce::Array<juce::int64> bankIds;
    {
        // The inner scope finishes this query before the preset rows are read and changed.
        SqlStatement banks(connection, "SELECT bankid FROM banks");

        while (banks.next())
            bankIds.add(banks.getInt64(0));

        // next() returns false both at the end and on an error; succeeded() tells the two apart,
        // so a partial list of banks is never used.
        if (!banks.succeeded())
            return false;
    }

    juce::Array<juce::int64> badRows;

    for (const auto bankId : bankIds)
    {
        SqlStatement presets(
            connection, "SELECT presetid, presetindex, contentid FROM presets WHERE bankid = ?1");

        if (!presets.bind(1, bankId).isValid())
            return false;

        std::vector<bool> seen((size_t)presetsPerBank, false);

        while (presets.next())
        {
            // Kept at 64 bits: cut to 32, a stored 4294967296 would pass for slot 0.
            const auto index = presets.getInt64(1);

            // The range tests come first and guard the access to seen. Of two rows with the same
            // index, the one the query returns first stays.
            if (index < 0 || index >= presetsPerBank || seen[(size_t)index])
            {
                if (!writable)
                    return false;

                badRows.add(presets.getInt64(0));
            }
            else
            {
                seen[(size_t)index] = true;
            }
        }

        for (int index = 0; index < presetsPerBank; ++index)
        {
            if (seen[(size_t)index])
                continue;

            if (!writable)
                return false;

            insertEmptyPresetRow(bankId, index);
        }
    }

    // Deleting waits until all banks have been read, so no row disappears under a running SELECT.
    for (auto presetId : badRows)
        deletePresetRow(presetId);

    return true;
}

// Gives -1 when the statement fails or returns no row, which openLocked treats as an unusable
// file.
int PresetManager::readUserVersion()
{
    const juce::ScopedWriteLock sl(lock);
    SqlStatement statement(connection, "PRAGMA user_version;");
    auto version = -1;

    while (statement.next())
        version = statement.getInt(0);

    return statement.succeeded() ? version : -1;
}

bool PresetManager::writeUserVersion(int version)
{
    const juce::ScopedWriteLock sl(lock);
    return SqlStatement::execute(connection,
                                 ("PRAGMA user_version = " + juce::String(version)).toRawUTF8());
}

// Only prepares the SELECT and never runs it: an unknown column already fails at that point. A
// missing table also gives false. The names go into the SQL as they are, so they have to be
// program constants.
bool PresetManager::hasColumn(sqlite3* db, const char* table, const char* column)
{
    return SqlStatement(db, (juce::String("SELECT ") + column + " FROM " + table).toRawUTF8())
        .isValid();
}

//==============================================================================
bool PresetManager::runStatement(const char* sqlText, const juce::Array<juce::var>& values)
{
    const juce::ScopedWriteLock sl(lock);
    SqlStatement statement(connection, sqlText);
    // SQLite numbers parameters from 1, so the first entry of values fills ?1, the second ?2 and
    // so on.
    int index = 0;

    for (const auto& value : values)
    {
        ++index;

        // A void value becomes NULL, which is how the callers store "no content". Whatever is
        // neither void, string nor binary is stored as a 64-bit integer, so a fractional number
        // would lose its fraction.
        if (value.isVoid())
            statement.bindNull(index);
        else if (value.isString())
            statement.bind(index, value.toString());
        else if (const auto* blob = value.getBinaryData())
            statement.bind(index, *blob);
        else
            statement.bind(index, (juce::int64)value);
    }

    const auto ok = statement.isValid() && statement.run();
    // Stays set once a statement has failed, so a failure is still visible after later successes
    // and where a caller drops the result, as emptyPresetRow does.
    statementFailed = statementFailed || !ok;
    return ok;
}

juce::int64 PresetManager::insertRow(const char* sqlText, const juce::Array<juce::var>& values)
{
    const juce::ScopedWriteLock sl(lock);
    // The row id is the connection's latest insert, so it's read under the same lock, before
    // another thread can insert. 0 means failure.
    return runStatement(sqlText, values) ? (juce::int64)sqlite3_last_insert_rowid(connection) : 0;
}

juce::int64 PresetManager::insertBankRow(int bankIndex, const juce::String& name,
                                         int createdWithVersionCode,
                                         const juce::String& allowCondition)
{
    return insertRow("INSERT INTO banks (bankindex, name, created_with_version_code, "
                     "allow_condition) VALUES (?1, ?2, ?3, ?4)",
                     {bankIndex, name, createdWithVersionCode, allowCondition});
}

bool PresetManager::deleteBankRow(juce::int64 bankId)
{
    // Presets refer to their bank and nothing cascades. Their rows have to be gone by commit as
    // well, see deleteBankPresetRows, or the foreign key rejects the change.
    return runStatement("DELETE FROM banks WHERE bankid = ?1", {bankId});
}

bool PresetManager::setBankIndexRow(juce::int64 bankId, int bankIndex)
{
    return runStatement("UPDATE banks SET bankindex = ?1 WHERE bankid = ?2", {bankIndex, bankId});
}

bool PresetManager::setBankNameRow(juce::int64 bankId, const juce::String& name)
{
    return runStatement("UPDATE banks SET name = ?1 WHERE bankid = ?2", {name, bankId});
}

namespace
{
/** Appends " AND <column> >= ?n" style bounds of an index shift to text, and their values to
    values; the operators are program constants. */
void addShiftBounds(juce::String& text, juce::Array<juce::var>& values, const char* column,
                    int from, bool fromInclusive, int to, bool toInclusive)
{
    // A negative bound leaves that side open.
    if (from >= 0)
    {
        // The value is added first so that values.size() is its parameter number. In
        // shiftPresetIndices, where bankId already takes ?1, from becomes ?2.
        values.add(from);
        text << " AND " << column << (fromInclusive ? " >= " : " > ") << "?" << values.size();
    }

    if (to >= 0)
    {
        values.add(to);
        text << " AND " << column << (toInclusive ? " <= " : " < ") << "?" << values.size();
    }
}
} // namespace

// Moving up from 2 inclusive with to = -1 turns indices 2, 3, 4 into 3, 4, 5 and leaves 2 free.
// The column has no unique constraint, so equal indices during the update do no harm.
bool PresetManager::shiftBankIndices(bool up, int from, bool fromInclusive, int to,
                                     bool toInclusive)
{
    juce::String text("UPDATE banks SET ");
    // "WHERE 1" is always true and gives the bounds something to attach their AND to, even when
    // both are open.
    text << (up ? "bankindex = bankindex + 1" : "bankindex = bankindex - 1") << " WHERE 1 ";
    juce::Array<juce::var> values;
    addShiftBounds(text, values, "bankindex", from, fromInclusive, to, toInclusive);
    return runStatement(text.toRawUTF8(), values);
}

juce::int64 PresetManager::insertPresetRow(juce::int64 bankId, int presetIndex,
                                           const juce::String& name, int flag,
                                           juce::int64 contentId)
{
    // A contentId of 0 is stored as NULL, because a 0 in the column would refer to a content row.
    return insertRow(
        "INSERT INTO presets (bankid, presetindex, name, flag, contentid) VALUES (?1, "
        "?2, ?3, ?4, ?5)",
        {bankId, presetIndex, name, flag, contentId != 0 ? juce::var(contentId) : juce::var()});
}

juce::int64 PresetManager::insertEmptyPresetRow(juce::int64 bankId, int presetIndex)
{
    return insertPresetRow(bankId, presetIndex, {}, 0, 0);
}

bool PresetManager::deletePresetRow(juce::int64 presetId)
{
    return runStatement("DELETE FROM presets WHERE presetid = ?1", {presetId});
}

bool PresetManager::deleteBankPresetRows(juce::int64 bankId)
{
    return runStatement("DELETE FROM presets WHERE bankid = ?1", {bankId});
}

bool PresetManager::setPresetIndexRow(juce::int64 presetId, int presetIndex)
{
    return runStatement("UPDATE presets SET presetindex = ?1 WHERE presetid = ?2",
                        {presetIndex, presetId});
}

bool PresetManager::setPresetNameRow(juce::int64 presetId, const juce::String& name)
{
    return runStatement("UPDATE presets SET name = ?1 WHERE presetid = ?2", {name, presetId});
}

bool PresetManager::setPresetFlagRow(juce::int64 presetId, int flag)
{
    return runStatement("UPDATE presets SET flag = ?1 WHERE presetid = ?2", {flag, presetId});
}

// Here "no content" is -1, unlike the 0 of insertPresetRow; a 0 passed in would be written as a
// real reference.
bool PresetManager::setPresetContentIdRow(juce::int64 presetId, juce::int64 contentId)
{
    return runStatement("UPDATE presets SET contentid = ?1 WHERE presetid = ?2",
                        {contentId == -1 ? juce::var() : juce::var(contentId), presetId});
}

// Clears the slot but keeps its row, bank and index, so a bank with fixed slots stays complete.
void PresetManager::emptyPresetRow(juce::int64 presetId)
{
    setPresetNameRow(presetId, {});
    setPresetFlagRow(presetId, 0);
    setPresetContentIdRow(presetId, -1);
}

bool PresetManager::shiftPresetIndices(bool up, juce::int64 bankId, int from, bool fromInclusive,
                                       int to, bool toInclusive)
{
    juce::String text("UPDATE presets SET ");
    text << (up ? "presetindex = presetindex + 1" : "presetindex = presetindex - 1")
         << " WHERE bankId = ?1";
    // bankId has to be the first value because the text already uses ?1. Moving down from 3
    // exclusive turns 4 and 5 into 3 and 4, which closes a gap at 3.
    juce::Array<juce::var> values{bankId};
    addShiftBounds(text, values, "presetindex", from, fromInclusive, to, toInclusive);
    return runStatement(text.toRawUTF8(), values);
}

juce::int64 PresetManager::insertContent(const juce::MemoryBlock& content)
{
    // The block is wrapped as a binary var so that runStatement binds it as a blob. A failed
    // insert gives 0, which insertPresetRow would take for an empty slot, so check it first.
    return insertRow("INSERT INTO presetcontents (content) VALUES (?1)", {juce::var(content)});
}

bool PresetManager::deleteContentRow(juce::int64 contentId)
{
    // A preset still pointing at this row at commit violates its foreign key, so clear or delete
    // the preset in the same transaction.
    return runStatement("DELETE FROM presetcontents WHERE contentid = ?1", {contentId});
}
} // namespace kp
