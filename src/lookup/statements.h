#pragma once
// Every statement the program sends, worded as the program has always sent them, except that
// each inserted value (search text, button caption, character number) is a bound '?' in place
// of the literal, so that a quote in it cannot change the statement.
#include <QString>
#include <QStringList>

namespace lookup::sql {

// Every character, at start-up (note the trailing blank) and from the list button.
inline const QString listAllAtStartup = QStringLiteral("select id as ID,zi as 汉字 from kangxi ");
inline const QString listAll = QStringLiteral("select id as ID,zi as 汉字 from kangxi");
// Search: the trimmed text is bound twice.
inline const QString search = QStringLiteral(
    "SELECT id as ID,zi as 汉字 from kangxi where (not strcomp(uc,?,0)) or (not strcomp(zi,?,0))");
// Entry row (Jet) and page row (page database), by character number.
inline const QString entryRow = QStringLiteral("select TOP 1 * from kangxi where id=?");
inline const QString pageRow = QStringLiteral("select * from kangxi where id=? limit 1");
// The page database's table that the page row reads, and the columns read of it.
inline const QString pageTable = QStringLiteral("kangxi");
inline const QStringList pageColumns{QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")};
// Radical table, and the characters of a radical or a syllable (caption bound).
inline const QString radicalTable = QStringLiteral("select * from kxbs order by bhs asc ");
inline const QString radicalPick = QStringLiteral("select id as ID,zi as 汉字 from kangxi where bs=? order by ID asc");
inline const QString syllablePick = QStringLiteral("select id as ID,zi as 汉字 from py where py=? order by ID asc");

} // namespace lookup::sql
