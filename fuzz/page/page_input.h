#pragma once
// One input of the page-file fuzzer: a plaintext database image, encrypted page by page with the
// page key and our codec (so malformed pages reach SQLite as they are), written as kangxi.dbx and
// read by a page connection set up as the main window sets it up, with the page-row statement on
// several ids. Shared by the fuzzer and by the test that replays the regression files.
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace pagefuzz {

// Per id asked for, in order: the row's values joined by '|', "" for no row, or "! " and the error.
QStringList run(const std::uint8_t* data, std::size_t size);

// The ids the page row is asked for.
extern const QStringList ids;

} // namespace pagefuzz
