#pragma once
// The few SQLite calls the store and the save history share: opening a file the same way,
// statements that throw with the file's name, and setting a damaged file aside.

#include <string>
#include <system_error>

struct sqlite3;
struct sqlite3_stmt;

namespace luma::sqlite {

// Opens (creating it) the file at `path` (":memory:" for a memory database) with extended
// result codes and a busy timeout. Throws std::runtime_error naming `where` ("the save
// history /x/lumavila-history.db") when it cannot.
sqlite3* open(const std::string& path, const std::string& where);
// Closes without the checkpoint a close makes otherwise: a file found wrong stays as it
// was found. Sets `db` to null.
void closeAsFound(sqlite3*& db);
// The primary result code of the last call on `db` (0 without a database).
int lastCode(sqlite3* db);

// Runs SQL that takes no parameters; throws naming `where`.
void exec(sqlite3* db, const std::string& where, const char* sql);

[[noreturn]] void fail(sqlite3* db, const std::string& where, const std::string& what);

// One prepared statement, finalized when it goes out of scope; or a kept one (prepared once
// into `kept`), reset for its next use instead. Keys and values come from save records and
// players, so they only ever reach SQLite as bound parameters. `where` is kept by reference:
// it is the owner's own name for its file, which outlives its statements.
class Statement {
public:
    Statement(sqlite3* db, const std::string& where, const char* sql);
    Statement(sqlite3* db, const std::string& where, const char* sql, sqlite3_stmt*& kept);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text is not copied: it must live until the statement has stepped.
    void bind(int index, const std::string& text);
    void bind(int index, std::string&& text) = delete;
    void bind(int index, long long value);
    void bind(int index, double value);
    // True while there is a row to read.
    bool step(const char* what = "cannot read or write");
    int type(int col) const;
    long long integer(int col) const;
    double real(int col) const;
    std::string text(int col) const;

private:
    sqlite3* db_;
    const std::string& where_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

// Moves a damaged database file aside, beside it with the local time in its name, its log
// with it, and removes its shared-memory file. Gives the new name; sets `ec` when the file
// itself could not be moved (then nothing was).
std::string setAside(const std::string& path, std::error_code& ec);

}  // namespace luma::sqlite
