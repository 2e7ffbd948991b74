// Writes small Jet 4.0 files through Jackcess's public API the way an Access user's work leaves
// them, and beside each table the TSV Jackcess reads back from the file (DumpTables' form):
//   types.mdb   every column type at its edges; text compressed where it can be, Extension B;
//               memos and OLE values in the row, on one long-value page and over a chain; indexes
//   edited.mdb  the program's tables kangxi, kxbs and py over several data pages with indexes,
//               then edited: rows updated until they move (one of them twice, one then deleted),
//               a lone row deleted, every row of one data page deleted; and a table "notes" that
//               no statement of the program reads
//   MakeFixtures DIR
import com.healthmarketscience.jackcess.ColumnBuilder;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.IndexBuilder;
import com.healthmarketscience.jackcess.Row;
import com.healthmarketscience.jackcess.Table;
import com.healthmarketscience.jackcess.TableBuilder;
import com.healthmarketscience.jackcess.impl.RowIdImpl;

import java.io.File;
import java.io.IOException;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.time.LocalDateTime;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeMap;

public class MakeFixtures {
    public static void main(String[] args) throws IOException {
        if (args.length != 1) {
            System.err.println("usage: MakeFixtures DIR");
            System.exit(2);
        }
        File dir = new File(args[0]);
        dir.mkdirs();
        File types = new File(dir, "types.mdb");
        File edited = new File(dir, "edited.mdb");
        writeTypes(types);
        writeEdited(edited);
        for (File f : new File[] {types, edited}) {
            try (Database db = DumpTables.open(f)) {
                for (String name : db.getTableNames()) {
                    String tsv = DumpTables.tsv(db.getTable(name));
                    Files.write(new File(dir, f.getName().replace(".mdb", "") + "." + name + ".tsv").toPath(),
                                tsv.getBytes(StandardCharsets.UTF_8));
                }
            }
        }
    }

    static ColumnBuilder text(String name) {
        return new ColumnBuilder(name, DataType.TEXT).setLengthInUnits(255).setCompressedUnicode(true);
    }

    static ColumnBuilder memo(String name) {
        return new ColumnBuilder(name, DataType.MEMO).setCompressedUnicode(true);
    }

    static String repeat(String s, int n) { return s.repeat(n); }

    static byte[] bytes(int first, int count) {
        byte[] b = new byte[count];
        for (int i = 0; i < count; ++i) b[i] = (byte) (first + i);
        return b;
    }

    static void writeTypes(File f) throws IOException {
        f.delete();
        try (Database db = DatabaseBuilder.create(Database.FileFormat.V2000, f)) {
            Table t = new TableBuilder("every_type")
                .addColumn(new ColumnBuilder("id", DataType.LONG))
                .addColumn(new ColumnBuilder("flag", DataType.BOOLEAN))
                .addColumn(new ColumnBuilder("b", DataType.BYTE))
                .addColumn(new ColumnBuilder("i", DataType.INT))
                .addColumn(new ColumnBuilder("l", DataType.LONG))
                .addColumn(new ColumnBuilder("money", DataType.MONEY))
                .addColumn(new ColumnBuilder("s", DataType.FLOAT))
                .addColumn(new ColumnBuilder("d", DataType.DOUBLE))
                .addColumn(new ColumnBuilder("dt", DataType.SHORT_DATE_TIME))
                .addColumn(new ColumnBuilder("bin", DataType.BINARY).setLength(255))
                .addColumn(text("t"))
                .addColumn(memo("m"))
                .addColumn(new ColumnBuilder("ole", DataType.OLE))
                .addColumn(new ColumnBuilder("g", DataType.GUID))
                .addColumn(new ColumnBuilder("dec", DataType.NUMERIC).setPrecision(28).setScale(4))
                .addColumn(new ColumnBuilder("plain", DataType.TEXT).setLengthInUnits(50))
                .addIndex(new IndexBuilder(IndexBuilder.PRIMARY_KEY_NAME).addColumns("id").setPrimaryKey())
                .addIndex(new IndexBuilder("t").addColumns("t"))
                .toTable(db);
            t.addRow(1, true, (byte) 255, (short) 32767, Integer.MAX_VALUE, new BigDecimal("922337203685477.5807"),
                     3.4028235e38f, Double.MAX_VALUE, LocalDateTime.of(9999, 12, 31, 23, 59, 59), bytes(0, 255),
                     repeat("丁", 255), "short memo in the row", bytes(7, 9000),
                     "{03020100-0504-0706-0809-0A0B0C0D0E0F}", new BigDecimal("999999999999999999999999.9999"),
                     "compressible ASCII");
            t.addRow(2, false, (byte) 0, (short) -32768, Integer.MIN_VALUE, new BigDecimal("-922337203685477.5808"),
                     -1.5f, 0.1, LocalDateTime.of(1899, 12, 29, 6, 0), new byte[0], "", repeat("康熙字典", 500),
                     bytes(3, 1000), "{01234567-89AB-CDEF-0123-456789ABCDEF}", new BigDecimal("-0.0001"), "");
            t.addRow(3, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null);
            t.addRow(4, true, (byte) 7, (short) -1, 0, new BigDecimal("-12.5"), 0.1f, 1.0 / 3,
                     LocalDateTime.of(1898, 12, 30, 0, 0), new byte[] {0, (byte) 0xFF}, "𠀀 and 𠀁 (Extension B)",
                     "\r\n", new byte[] {'x'}, "{00000000-0000-0000-0000-000000000000}", new BigDecimal("1.2345"),
                     "tab\tand\\backslash");
            t.addRow(5, false, (byte) 128, (short) 12345, 1234567890, new BigDecimal("0.0001"), 1e-5f, 1e21,
                     LocalDateTime.of(2024, 2, 29, 12, 34, 56, 789000000), bytes(200, 40),
                     "Grüße, ça va? ASCII and Latin-1 compress", repeat("Latin-1 text compresses: é ü ß. ", 40),
                     bytes(1, 64), "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", new BigDecimal("123456789.1"),
                     "mixed 中文 and ASCII");
            t.addRow(6, true, (byte) 1, (short) 1, -1, new BigDecimal("100"), 16777216f, 123456789012345680000.0,
                     LocalDateTime.of(1900, 1, 1, 0, 0, 1), bytes(0, 1), "一", repeat("一二三四五", 900),
                     bytes(9, 4076), "{12345678-9ABC-DEF0-1234-56789ABCDEF0}", new BigDecimal("0"),
                     repeat("x", 50));
        }
    }

    // A character's row in the program's kangxi table.
    static Object[] kangxiRow(int id) {
        int cp = 0x4E00 + id * 7;
        String zi = new String(Character.toChars(cp));
        String lu = "部首：" + zi + "　总笔画：" + (id % 17 + 1) + "\r\n康熙字典：第" + (75 + id) + "页第" + (id % 9 + 1)
                    + "字" + "\r\n注：" + repeat("释义", id % 5 * 20);
        String shu = "英文释义：character number " + id;
        return new Object[] {id, zi, String.format("%04X", cp), "yī" + id, lu, shu, "一"};
    }

    static void writeEdited(File f) throws IOException {
        f.delete();
        try (Database db = DatabaseBuilder.create(Database.FileFormat.V2000, f)) {
            Table kangxi = new TableBuilder("kangxi")
                .addColumn(new ColumnBuilder("id", DataType.LONG))
                .addColumn(text("zi")).addColumn(text("uc")).addColumn(text("yin"))
                .addColumn(memo("lu")).addColumn(memo("shu")).addColumn(text("bs"))
                .addIndex(new IndexBuilder(IndexBuilder.PRIMARY_KEY_NAME).addColumns("id").setPrimaryKey())
                .addIndex(new IndexBuilder("zi").addColumns("zi"))
                .toTable(db);
            Table kxbs = new TableBuilder("kxbs").addColumn(text("bs"))
                .addColumn(new ColumnBuilder("bhs", DataType.INT)).toTable(db);
            Table py = new TableBuilder("py").addColumn(new ColumnBuilder("id", DataType.LONG)).addColumn(text("zi"))
                .addColumn(text("py")).addIndex(new IndexBuilder("id").addColumns("id")).toTable(db);
            Table notes = new TableBuilder("notes").addColumn(new ColumnBuilder("n", DataType.LONG).setAutoNumber(true))
                .addColumn(memo("note")).addColumn(new ColumnBuilder("when", DataType.SHORT_DATE_TIME)).toTable(db);

            kangxi.addRow(1, "一", "4E00", "yī", "部首：一（1）　总笔画：1\r\n康熙字典：第75页第1字", "英文释义：one", "一");
            kangxi.addRow(2, "𠀀", "20000", "hē", null, "英文释义：(same as U+5475 呵) to scold", "一");
            for (int id = 3; id <= 120; ++id) kangxi.addRow(kangxiRow(id));
            for (Object[] r : new Object[][] {{"一", 1}, {"丨", 1}, {"丶", 1}, {"人", 2}}) kxbs.addRow(r);
            for (int id = 1; id <= 120; ++id)
                py.addRow(id, id == 2 ? "𠀀" : new String(Character.toChars(0x4E00 + id * 7)), "yi" + id);
            for (int i = 1; i <= 3; ++i) notes.addRow(null, "note " + i, LocalDateTime.of(2020, i, 1, 0, 0));

            // Rows by the data page they lie on.
            TreeMap<Integer, List<Row>> byPage = new TreeMap<>();
            for (Row r : kangxi) byPage.computeIfAbsent(((RowIdImpl) r.getId()).getPageNumber(),
                                                         k -> new ArrayList<>()).add(r);
            if (byPage.size() < 4) throw new IOException("kangxi should span at least four data pages");
            List<Integer> pages = new ArrayList<>(byPage.keySet());

            // Updates that make rows grow move them: a text, a memo, and one row twice.
            for (Row r : kangxi) {
                int id = (Integer) r.get("id");
                if (id == 1 || id == 5 || id == 17 || id == 40) {
                    r.put("yin", r.get("yin") + " (updated: the row grows and moves)");
                    kangxi.updateRow(r);
                } else if (id == 23) {
                    r.put("lu", r.get("lu") + repeat("，增补", 30));
                    kangxi.updateRow(r);
                }
            }
            for (Row r : kangxi) {
                if ((Integer) r.get("id") == 5) {
                    r.put("shu", r.get("shu") + "; updated again, moved again");
                    kangxi.updateRow(r);
                }
            }
            // A moved row deleted, a lone row deleted, and every row of the third data page.
            for (Row r : kangxi) {
                int id = (Integer) r.get("id");
                if (id == 17 || id == 8) kangxi.deleteRow(r);
            }
            for (Row r : byPage.get(pages.get(2))) {
                if ((Integer) r.get("id") != 17 && (Integer) r.get("id") != 8) kangxi.deleteRow(r);
            }
            for (Row r : py) {
                if ((Integer) r.get("id") == 3) {
                    r.put("py", "yi3, qi, and a much longer reading list");
                    py.updateRow(r);
                }
            }
        }
    }
}
