// Prints tables of a Jet file as Jackcess reads them, as TSV in the form `kangxi-data dump` prints
// ours: a header of column names, a line per row in the table's scan order; integers (Yes/No as 1
// and 0) in decimal, Single and Double as the shortest text that reads back to the same value
// (exponent form when shorter), Currency and Decimal with their places, Date/Time in ISO 8601
// (milliseconds when not zero), Replication IDs in braces, binary and OLE values in hex, NULL
// empty; backslash, tab, CR and LF escaped as \\ \t \r \n.
//   DumpTables FILE            every user table, each after a line "# table NAME"
//   DumpTables FILE TABLE...   the tables named, the same way (a single table: no such line)
import com.healthmarketscience.jackcess.Column;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.Row;
import com.healthmarketscience.jackcess.Table;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.math.MathContext;
import java.nio.charset.StandardCharsets;
import java.time.LocalDateTime;
import java.util.ArrayList;
import java.util.List;

public class DumpTables {
    public static void main(String[] args) throws IOException {
        if (args.length < 1) {
            System.err.println("usage: DumpTables FILE [TABLE...]");
            System.exit(2);
        }
        PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
        try (Database db = open(new File(args[0]))) {
            List<String> names = new ArrayList<>();
            for (int i = 1; i < args.length; ++i) names.add(args[i]);
            if (names.isEmpty()) names.addAll(db.getTableNames());
            for (String name : names) {
                Table t = db.getTable(name);
                if (t == null) t = db.getSystemTable(name);
                if (t == null) throw new IOException("no table " + name);
                if (names.size() > 1 || args.length == 1) out.print("# table " + t.getName() + "\n");
                out.print(tsv(t));
            }
        }
        out.flush();
    }

    static Database open(File f) throws IOException {
        return new DatabaseBuilder(f).setReadOnly(true).open();
    }

    static String tsv(Table t) throws IOException {
        StringBuilder s = new StringBuilder();
        List<? extends Column> cols = t.getColumns();
        for (int i = 0; i < cols.size(); ++i) s.append(i > 0 ? "\t" : "").append(escape(cols.get(i).getName()));
        s.append('\n');
        for (Row r : t) {
            for (int i = 0; i < cols.size(); ++i) {
                Column c = cols.get(i);
                s.append(i > 0 ? "\t" : "").append(escape(text(c.getType(), r.get(c.getName()))));
            }
            s.append('\n');
        }
        return s.toString();
    }

    static String text(DataType type, Object v) {
        if (type == DataType.BOOLEAN) return Boolean.TRUE.equals(v) ? "1" : "0";
        if (v == null) return "";
        switch (type) {
        case BYTE: return Integer.toString(((Byte) v) & 0xFF);
        case MONEY: case NUMERIC: return ((BigDecimal) v).toPlainString();
        case FLOAT: {
            float f = (Float) v;
            return Float.isNaN(f) ? "NaN" : shortest(f, true);
        }
        case DOUBLE: {
            double d = (Double) v;
            return Double.isNaN(d) ? "NaN" : shortest(d, false);
        }
        case SHORT_DATE_TIME: {
            LocalDateTime t = (LocalDateTime) v;
            String s = String.format("%04d-%02d-%02dT%02d:%02d:%02d", t.getYear(), t.getMonthValue(),
                                     t.getDayOfMonth(), t.getHour(), t.getMinute(), t.getSecond());
            int ms = t.getNano() / 1000000;
            return ms == 0 ? s : s + String.format(".%03d", ms);
        }
        case GUID: return v.toString().toUpperCase();
        case BINARY: case OLE: {
            StringBuilder h = new StringBuilder();
            for (byte b : (byte[]) v) h.append(String.format("%02X", b & 0xFF));
            return h.toString();
        }
        default: return v.toString();
        }
    }

    // The fewest significant digits that read back to the same value, then the shorter of the
    // plain and the exponent form (a tie goes to the plain one), exponent with at least two digits.
    static String shortest(double d, boolean single) {
        if (Double.isInfinite(d)) return d > 0 ? "inf" : "-inf";
        if (d == 0) return (1 / d < 0) ? "-0" : "0";
        BigDecimal exact = new BigDecimal(d);
        BigDecimal b = exact;
        for (int p = 1; p <= 17; ++p) {
            b = exact.round(new MathContext(p));
            if (single ? b.floatValue() == (float) d : b.doubleValue() == d) break;
        }
        String sign = b.signum() < 0 ? "-" : "";
        b = b.abs().stripTrailingZeros();
        String digits = b.unscaledValue().toString();
        int point = digits.length() - b.scale();  // the value is 0.digits * 10^point
        String plain;
        if (point <= 0) plain = "0." + "0".repeat(-point) + digits;
        else if (point < digits.length()) plain = digits.substring(0, point) + "." + digits.substring(point);
        else plain = digits + "0".repeat(point - digits.length());
        int e = point - 1;
        String exp = digits.substring(0, 1) + (digits.length() > 1 ? "." + digits.substring(1) : "") + "e"
                     + (e < 0 ? "-" : "+") + (Math.abs(e) < 10 ? "0" : "") + Math.abs(e);
        return sign + (exp.length() < plain.length() ? exp : plain);
    }

    static String escape(String v) {
        StringBuilder s = new StringBuilder();
        for (char c : v.toCharArray()) {
            switch (c) {
            case '\\': s.append("\\\\"); break;
            case '\t': s.append("\\t"); break;
            case '\r': s.append("\\r"); break;
            case '\n': s.append("\\n"); break;
            default: s.append(c);
            }
        }
        return s.toString();
    }
}
