#include "kangxi_data/build.h"

namespace kxdata {

// Unicode's notice as Debian's unicode-data package carries it (/usr/share/doc/unicode-data/copyright).
QByteArray unicodeLicenseText() {
    // The raw string literal keeps the notice's line breaks, tab and trailing spaces exactly as
    // written. It starts right after the opening parenthesis, so the first line has no leading
    // newline, and it ends with a newline. build writes these bytes unchanged and fails unless all
    // of them are written. The opening note serves the notice's clause (c), which asks for a clear
    // statement in modified data files that the data has been modified.
    return QByteArrayLiteral(R"(The sample databases kangxi2.dbx and kangxi.dbx are derived from the Unicode Character Database
(Unihan_*.txt and CJKRadicals.txt of Unicode 15.0, as packaged by Debian's unicode-data), modified:
selected fields of each character are rearranged into the tables and entry texts of these files.
No entry holds actual Kangxi Dictionary text.

The Unicode data files are covered by Unicode's terms of use (https://www.unicode.org/copyright.html):

EXHIBIT 1
UNICODE, INC. LICENSE AGREEMENT - DATA FILES AND SOFTWARE

 Unicode Data Files include all data files under the directories 
http://www.unicode.org/Public/ and http://www.unicode.org/reports/. 
Unicode Software includes any source code published in the Unicode Standard or 
under the directories http://www.unicode.org/Public/ and 
http://www.unicode.org/reports/.

NOTICE TO USER: Carefully read the following legal agreement. BY DOWNLOADING, 
INSTALLING, COPYING OR OTHERWISE USING UNICODE INC.'S DATA FILES ("DATA FILES"), 
AND/OR SOFTWARE ("SOFTWARE"), YOU UNEQUIVOCALLY ACCEPT, AND AGREE TO BE BOUND BY, 
ALL OF THE TERMS AND CONDITIONS OF THIS AGREEMENT. IF YOU DO NOT AGREE, 
DO NOT DOWNLOAD, INSTALL, COPY, DISTRIBUTE OR USE THE DATA FILES OR SOFTWARE.

	    COPYRIGHT AND PERMISSION NOTICE

Copyrigh © 1991-2005 Unicode, Inc. All rights reserved. 
Distributed under the Terms of Use in http://www.unicode.org/copyright.html.

Permission is hereby granted, free of charge, to any person obtaining a copy 
of the Unicode data files and any associated documentation (the "Data Files") 
or Unicode software and any associated documentation (the "Software") to deal 
in the Data Files or Software without restriction, including without limitation 
the rights to use, copy, modify, merge, publish, distribute, and/or sell copies
 of the Data Files or Software, and to permit persons to whom the Data Files 
or Software are furnished to do so, provided that (a) the above copyright notice(s) 
and this permission notice appear with all copies of the Data Files or Software, 
(b) both the above copyright notice(s) and this permission notice appear 
in associated documentation, and (c) there is clear notice in each modified 
Data File or in the Software as well as in the documentation associated with 
the Data File(s) or Software that the data or software has been modified.

THE DATA FILES AND SOFTWARE ARE PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, 
EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, 
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF THIRD PARTY RIGHTS. 
IN NO EVENT SHALL THE COPYRIGHT HOLDER OR HOLDERS INCLUDED IN THIS NOTICE BE LIABLE
 FOR ANY CLAIM, OR ANY SPECIAL INDIRECT OR CONSEQUENTIAL DAMAGES, OR ANY DAMAGES 
WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF 
CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION 
WITH THE USE OR PERFORMANCE OF THE DATA FILES OR SOFTWARE.

Except as contained in this notice, the name of a copyright holder shall not be used
 in advertising or otherwise to promote the sale, use or other dealings in these 
Data Files or Software without prior written authorization of the copyright holder.

Unicode and the Unicode logo are trademarks of Unicode, Inc., and may be registered
 in some jurisdictions. All other trademarks and registered trademarks mentioned 
herein are the property of their respective owners.
)");
}

} // namespace kxdata
