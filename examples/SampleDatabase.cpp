// Writes the sample database that the example reports run on: customers in regions,
// a few thousand orders with dates, amounts, paid flags and long notes, and the lines
// of the orders (most orders have one to twelve, some none).
// The content is fixed (a seeded generator), so reports over it are repeatable.
//
//   kiv-sample-db [--] OUT.sqlite [ORDERS]

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The regions are inserted whole, in this order, with ids from 1. The other lists are drawn from
// by Pick, so adding, removing or moving an entry changes the generated data.
constexpr const char* Regions[] = {"North", "South", "East", "West", "Central"};
constexpr const char* FirstNames[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta",
                                      "Hugo", "Ida", "Jonas", "Karla", "Lars", "Mia", "Nils"};
constexpr const char* LastNames[] = {"Berg", "Lund", "Holm", "Strand", "Dahl", "Wik", "Ek",
                                     "Sand", "Fors", "Hed", "Lind", "Norr"};
constexpr const char* Products[] = {"paper", "toner", "binders", "labels", "envelopes",
                                    "folders", "pens", "staples"};
constexpr const char* NoteParts[] = {
    "Deliver to the side entrance.", "Customer asked for a call before delivery.",
    "Invoice to head office, not the branch.", "Partial shipment agreed by phone.",
    "Replaces the damaged goods of the last order.", "Urgent: needed before the end of the month.",
    "Packed in two boxes.", "Discount as agreed in the yearly contract."};

// Serves prepare and exec, which return SQLITE_OK, as well as step, which returns SQLITE_DONE or
// SQLITE_ROW. Any other code ends the process with status 1 before the rename in main, so the
// target file is not touched.
void Check(int Code, sqlite3* Db, const char* What)
{
    if (Code != SQLITE_OK && Code != SQLITE_DONE && Code != SQLITE_ROW) {
        std::fprintf(stderr, "kiv-sample-db: %s: %s\n", What, sqlite3_errmsg(Db));
        std::exit(1);
    }
}

// The statement itself is the label of an error message, which shows which one failed.
void Exec(sqlite3* Db, const char* Sql)
{
    Check(sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr), Db, Sql);
}

// Taking the array by reference lets the compiler deduce N, so a list can grow without a count to
// maintain. Each call uses exactly one draw, and the result points into a literal that lives as
// long as the program.
template <std::size_t N>
const char* Pick(std::mt19937& Random, const char* const (&Items)[N])
{
    return Items[Random() % N];
}

constexpr const char* Usage = "usage: kiv-sample-db [--] OUT.sqlite [ORDERS]\n"
                              "       kiv-sample-db --help\n";

// Returns the exit status for main to pass on: 2 for a wrong command line, where failures of the
// work itself give 1.
int UsageError(const char* Message, const char* Argument)
{
    std::fprintf(stderr, "kiv-sample-db: %s '%s'\n%s", Message, Argument, Usage);
    return 2;
}

} // namespace

// Reads the command line, fills a temporary database in one transaction and renames it to the
// target as the last step. Parents are written before the rows that refer to them: regions,
// customers, orders, then order lines.
int main(int argc, char** argv)
{
    // Arguments that start with '-' are options, so that "--help" never becomes the
    // name of a database; "--" lets a name that starts with '-' through.
    std::vector<const char*> Operands;
    bool OptionsEnded = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        // A lone "-" or an empty argument is too short to be an option and counts as an operand.
        if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
            Operands.push_back(argv[I]);
        } else if (Arg == "--") {
            OptionsEnded = true;
        } else if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            return UsageError("unknown option", argv[I]);
        }
    }
    if (Operands.empty() || Operands.size() > 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string Target = Operands[0];
    int Orders = 3000;
    if (Operands.size() == 2) {
        char* End = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        const long Number = std::strtol(Operands[1], &End, 10);
        // The tests catch, in order, no digits at all, trailing characters as in "12x", overflow
        // of long, zero or less, and a value that fits long but would not survive the cast to int.
        if (End == Operands[1] || *End != '\0' || errno != 0 || Number <= 0 || Number > INT_MAX)
            return UsageError("ORDERS must be a positive number, not", Operands[1]);
        Orders = int(Number);
    }
    // Written under a temporary name and renamed, so a failed run leaves no half file.
    const std::string Temporary = Target + ".tmp";
    // A leftover of a failed run would make the CREATE TABLE statements fail.
    std::remove(Temporary.c_str());

    sqlite3* Db = nullptr;
    if (sqlite3_open(Temporary.c_str(), &Db) != SQLITE_OK) {
        std::fprintf(stderr, "kiv-sample-db: cannot create %s: %s\n", Temporary.c_str(),
                     Db ? sqlite3_errmsg(Db) : "out of memory");
        return 1;
    }
    // One transaction covers everything up to COMMIT. Without it SQLite would commit each insert
    // on its own, which is far slower for thousands of rows.
    Exec(Db, "BEGIN");
    Exec(Db, "CREATE TABLE regions (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL)");
    Exec(Db, "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL,"
             " region_id INTEGER NOT NULL REFERENCES regions(id), city VARCHAR(30))");
    // SQLite accepts any type name and keeps it as the declared type. A date such as 2026-03-07
    // does not look like a number, so it is stored as text.
    Exec(Db, "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL"
             " REFERENCES customers(id), order_date DATE NOT NULL, product VARCHAR(20),"
             " quantity INTEGER, amount CURRENCY NOT NULL, paid BOOLEAN NOT NULL, notes MEMO)");

    // The standard fixes the output of mt19937 for a given seed, and plain modulo avoids the
    // library's distributions, whose results may differ between implementations. The order of
    // draws is part of the content: one more draw changes everything after it.
    std::mt19937 Random(20261218);
    // One handle serves all the tables in turn. Each statement is finalized before the next is
    // prepared, or it would leak and keep the database from closing.
    sqlite3_stmt* Insert = nullptr;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO regions VALUES (?, ?)", -1, &Insert, nullptr), Db, "regions");
    for (int I = 0; I < int(std::size(Regions)); ++I) {
        sqlite3_bind_int(Insert, 1, I + 1);
        sqlite3_bind_text(Insert, 2, Regions[I], -1, SQLITE_STATIC);
        Check(sqlite3_step(Insert), Db, "insert region");
        // A statement must be reset before it can be bound and stepped again.
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);

    constexpr int Customers = 120;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO customers VALUES (?, ?, ?, ?)", -1, &Insert, nullptr), Db,
          "customers");
    for (int I = 1; I <= Customers; ++I) {
        // The first name is drawn in its own statement because the operands of + may be evaluated
        // in either order.
        const std::string First = Pick(Random, FirstNames);
        const std::string Name = First + " " + Pick(Random, LastNames);
        const std::string City = std::string("Town ") + char('A' + Random() % 26);
        // Gives 1 to 5, the ids the regions were inserted with.
        const int Region = int(Random() % std::size(Regions)) + 1;
        sqlite3_bind_int(Insert, 1, I);
        // SQLITE_TRANSIENT makes SQLite copy the text: the binding survives the reset, while the
        // string dies at the end of this pass.
        sqlite3_bind_text(Insert, 2, Name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(Insert, 3, Region);
        sqlite3_bind_text(Insert, 4, City.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(Insert), Db, "insert customer");
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);

    Check(sqlite3_prepare_v2(Db, "INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &Insert, nullptr),
          Db, "orders");
    for (int I = 1; I <= Orders; ++I) {
        // Each draw in a statement of its own: argument order is unspecified in C++.
        const unsigned Month = 1 + unsigned(Random() % 12);
        // Stopping at 28 makes the day valid in every month.
        const unsigned Day = 1 + unsigned(Random() % 28);
        // Ten characters and the terminating null.
        char Date[11];
        std::snprintf(Date, sizeof Date, "2026-%02u-%02u", Month, Day);
        std::string Notes;
        // The number of parts is drawn once, from 0 to 4, before the loop starts. The same
        // sentence can come up twice in one note.
        for (unsigned Part = 0, Parts = Random() % 5; Part < Parts; ++Part)
            Notes += std::string(Notes.empty() ? "" : " ") + Pick(Random, NoteParts);
        const int Quantity = 1 + int(Random() % 40);
        // The unit price runs from 2.50 to 52.49. With a quantity of 3 and a draw of 1234 it is
        // 14.84, and the amount 44.52.
        const double Amount = Quantity * (2.5 + (Random() % 5000) / 100.0);
        const int Customer = 1 + int(Random() % Customers);
        const char* Product = Pick(Random, Products);
        // About two orders in three are paid.
        const bool Paid = Random() % 3 != 0;
        sqlite3_bind_int(Insert, 1, I);
        sqlite3_bind_int(Insert, 2, Customer);
        sqlite3_bind_text(Insert, 3, Date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(Insert, 4, Product, -1, SQLITE_STATIC);
        sqlite3_bind_int(Insert, 5, Quantity);
        // Rounds to whole cents, so that the error of the multiplication is not stored.
        sqlite3_bind_double(Insert, 6, double(std::llround(Amount * 100)) / 100);
        sqlite3_bind_int(Insert, 7, Paid);
        // An order without notes gets NULL rather than an empty text, about one order in five, so
        // reports also meet missing values.
        if (Notes.empty())
            sqlite3_bind_null(Insert, 8);
        else
            sqlite3_bind_text(Insert, 8, Notes.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(Insert), Db, "insert order");
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);

    // The lines draw from a generator of their own, so the tables above stay as they
    // were before the lines were added.
    Exec(Db, "CREATE TABLE order_lines (id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL"
             " REFERENCES orders(id), line_no INTEGER NOT NULL, product VARCHAR(20),"
             " quantity INTEGER NOT NULL, price CURRENCY NOT NULL)");
    Exec(Db, "CREATE INDEX order_lines_order ON order_lines(order_id, line_no)");
    std::mt19937 LineRandom(20270102);
    Check(sqlite3_prepare_v2(Db, "INSERT INTO order_lines VALUES (?, ?, ?, ?, ?, ?)", -1, &Insert, nullptr),
          Db, "order lines");
    // Runs on across the orders as the primary key, while LineNo starts at 1 in each order. Its
    // final value is the line count printed at the end.
    int Line = 0;
    for (int Order = 1; Order <= Orders; ++Order) {
        // About one order in five has no lines. The second draw is made only for the others, which
        // get 1 to 12.
        const int Lines = LineRandom() % 5 == 0 ? 0 : 1 + int(LineRandom() % 12);
        for (int LineNo = 1; LineNo <= Lines; ++LineNo) {
            const char* Product = Pick(LineRandom, Products);
            const int Quantity = 1 + int(LineRandom() % 20);
            // From 0.50 to 30.49. Product, quantity and price are drawn independently of the
            // order, so the lines do not add up to its amount.
            const double Price = 0.5 + (LineRandom() % 3000) / 100.0;
            sqlite3_bind_int(Insert, 1, ++Line);
            sqlite3_bind_int(Insert, 2, Order);
            sqlite3_bind_int(Insert, 3, LineNo);
            sqlite3_bind_text(Insert, 4, Product, -1, SQLITE_STATIC);
            sqlite3_bind_int(Insert, 5, Quantity);
            sqlite3_bind_double(Insert, 6, Price);
            Check(sqlite3_step(Insert), Db, "insert order line");
            sqlite3_reset(Insert);
        }
    }
    sqlite3_finalize(Insert);

    // Product sheets: one RTF document per product, long enough to run over pages.
    Exec(Db, "CREATE TABLE product_sheets (id INTEGER PRIMARY KEY, product VARCHAR(20) NOT NULL, sheet MEMO)");
    Check(sqlite3_prepare_v2(Db, "INSERT INTO product_sheets VALUES (?, ?, ?)", -1, &Insert, nullptr), Db,
          "product sheets");
    // Counts from zero while a sheet is being built and is raised when its id is bound.
    int Sheet = 0;
    for (const char* Product : Products) {
        // Opens the outer group that the last brace of the table text closes. The colour table
        // starts with an empty entry, so \cf2 below is the dark red one.
        std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
                          "{\\colortbl;\\red0\\green0\\blue0;\\red160\\green0\\blue0;}"
                          "\\pard\\sa120{\\f1\\fs32\\b Product sheet: ";
        Rtf += Product;
        Rtf += "}\\par ";
        // Gives 4, 7, 10 and 13 sections, then the same again for the next four products, so the
        // sheets differ in length.
        const int Sections = 4 + 3 * (Sheet % 4);
        for (int Section = 1; Section <= Sections; ++Section) {
            // The space after the last control word ends it and is not printed; without it the
            // product name would run into \fs22.
            Rtf += "\\pard\\sa60{\\f1\\b Section " + std::to_string(Section) + "}\\par "
                   "\\pard\\qj\\sa120\\f0\\fs22 ";
            Rtf += Product;
            Rtf += " section " + std::to_string(Section) +
                   ": {\\i handling notes} for the warehouse and the {\\cf2 customer service}. "
                   "Store dry, stack no higher than the marked line, and check the delivery against "
                   "the order before it is signed. Returns need the order number and the reason.\\par ";
        }
        // Uses Sheet before it is raised: the reorder level is 10 for the first product and 45 for
        // the eighth. The \cellx values are right cell edges in twips, repeated for each row.
        Rtf += "\\pard\\trowd\\cellx2500\\cellx5000\\intbl Unit\\cell Box\\cell\\row"
               "\\trowd\\cellx2500\\cellx5000\\intbl Reorder level\\cell " +
               std::to_string(10 + Sheet * 5) + "\\cell\\row\\pard End of sheet.\\par }";
        sqlite3_bind_int(Insert, 1, ++Sheet);
        sqlite3_bind_text(Insert, 2, Product, -1, SQLITE_STATIC);
        sqlite3_bind_text(Insert, 3, Rtf.c_str(), int(Rtf.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(Insert), Db, "insert product sheet");
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);
    Exec(Db, "COMMIT");
    // Closing fails with SQLITE_BUSY while a statement is unfinalized, and the file is renamed
    // only after a clean close.
    if (sqlite3_close(Db) != SQLITE_OK) {
        std::fprintf(stderr, "kiv-sample-db: cannot finish %s\n", Temporary.c_str());
        return 1;
    }
    // On POSIX systems this replaces an existing target in one step, so a reader sees either the
    // old database or the complete new one.
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        std::perror(("kiv-sample-db: cannot rename to " + Target).c_str());
        std::remove(Temporary.c_str());
        return 1;
    }
    std::printf("%s: %d orders, %d order lines, %d customers, %zu regions\n", Target.c_str(), Orders, Line,
                Customers, std::size(Regions));
    return 0;
}
