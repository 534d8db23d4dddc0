/*
 * Checks how the text of an input field becomes a number: whether it reads as one at all, its
 * value cut down to a whole number, and the byte got by cutting or by rounding. One table holds
 * the expected results of all four functions for each text, and it is run twice, once plainly and
 * once with a decimal-comma locale active. Rounding by itself has a small table of its own, with
 * values no byte could hold.
 */
#include "comma_locale.h"
#include "forms/conversions.h"

#include <QTest>

using forms::fieldByte;
using forms::fieldValue;
using forms::readsAsNumber;
using forms::roundedByte;

class TestConversions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions_data();
    void conversions();
    // Filling the same columns lets the comma test call conversions() directly, which fetches them
    // from the current row.
    void conversionsUnderACommaLocale_data() { conversions_data(); }
    void conversionsUnderACommaLocale();
    void halfToEven_data();
    void halfToEven();
};

namespace {
// Lies outside 0 to 255, so a failed conversion cannot be mistaken for a byte.
constexpr int kFails = -1;
}

// One row a text: whether it reads as a number, its field value, field byte and rounded byte
// (-1: the conversion fails). Every conversion accepts exactly the texts the test accepts.
void TestConversions::conversions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("rounded");
    QTest::newRow("2.9 cuts down") << "2.9" << true << 2.0 << 2 << 3;
    // Cutting goes down, not toward zero: -0.5 becomes -1, which no byte can hold, while rounding
    // gives 0, which fits.
    QTest::newRow("-0.5 cuts toward minus infinity") << "-0.5" << true << -1.0 << kFails << 0;
    QTest::newRow("3.5 rounds up to even") << "3.5" << true << 3.0 << 3 << 4;
    QTest::newRow("2.5 rounds down to even") << "2.5" << true << 2.0 << 2 << 2;
    // The range is tested after the fraction is dealt with: cut down it is 255 and fits, rounded
    // to even it is 256 and fails.
    QTest::newRow("255.5 rounds to 256") << "255.5" << true << 255.0 << 255 << kFails;
    QTest::newRow("256 is past a byte") << "256" << true << 256.0 << kFails << kFails;
    QTest::newRow("zero") << "0" << true << 0.0 << 0 << 0;
    QTest::newRow("leading zeros 007") << "007" << true << 7.0 << 7 << 7;
    QTest::newRow("nine digits") << "987654321" << true << 987654321.0 << kFails << kFails;
    QTest::newRow("ten digits") << "9876543210" << true << 9876543210.0 << kFails << kFails;
    QTest::newRow("digits, then a blank") << "12 " << true << 12.0 << 12 << 12;
    QTest::newRow("blanks around ' 7 '") << " 7 " << true << 7.0 << 7 << 7;
    QTest::newRow("exponent 1e2") << "1e2" << true << 100.0 << 100 << 100;
    QTest::newRow("sign +5") << "+5" << true << 5.0 << 5 << 5;
    QTest::newRow("point first .5") << ".5" << true << 0.0 << 0 << 0;
    // Where the text is no number, the 0.0 only fills the column and is not compared.
    QTest::newRow("empty") << "" << false << 0.0 << kFails << kFails;
    QTest::newRow("blanks only") << "   " << false << 0.0 << kFails << kFails;
    QTest::newRow("abc") << "abc" << false << 0.0 << kFails << kFails;
    QTest::newRow("decimal comma 1,5") << "1,5" << false << 0.0 << kFails << kFails;
    QTest::newRow("hex 0x10") << "0x10" << false << 0.0 << kFails << kFails;
    QTest::newRow("trailing text 12a") << "12a" << false << 0.0 << kFails << kFails;
    QTest::newRow("blank inside 1 2") << "1 2" << false << 0.0 << kFails << kFails;
    // A digit in Unicode's sense is not enough; this full-width 1 is refused.
    QTest::newRow("full-width digit")
        << QString::fromUtf16(u"１") << false << 0.0 << kFails << kFails;
    QTest::newRow("overflow 1e999") << "1e999" << false << 0.0 << kFails << kFails;
    // Too small for a double is accepted as 0, whereas too large, as in the rows on either side,
    // makes the text no number.
    QTest::newRow("underflow 1e-400 reads as 0") << "1e-400" << true << 0.0 << 0 << 0;
    // 400 nines are about 1e400, past the largest double of about 1.8e308, with no exponent to
    // give it away.
    QTest::newRow("overflow without exponent")
        << QString(400, u'9') << false << 0.0 << kFails << kFails;
    QTest::newRow("point last 5.") << "5." << true << 5.0 << 5 << 5;
    QTest::newRow("signed exponent -.5e+1") << "-.5e+1" << true << -5.0 << kFails << kFails;
    QTest::newRow("point alone") << "." << false << 0.0 << kFails << kFails;
    QTest::newRow("sign alone") << "-" << false << 0.0 << kFails << kFails;
    QTest::newRow("two signs +-1") << "+-1" << false << 0.0 << kFails << kFails;
    QTest::newRow("exponent without digits 1e") << "1e" << false << 0.0 << kFails << kFails;
    QTest::newRow("exponent without number e5") << "e5" << false << 0.0 << kFails << kFails;
    QTest::newRow("two points 1.2.3") << "1.2.3" << false << 0.0 << kFails << kFails;
}

void TestConversions::conversions() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    QFETCH(int, byte);
    QFETCH(int, rounded);
    QCOMPARE(readsAsNumber(text).has_value(), number);
    QCOMPARE(fieldValue(text).has_value(), number);
    // The value may be read only when there is one; dereferencing an empty optional is undefined.
    if (number)
        QCOMPARE(*fieldValue(text), value);
    // Turns an empty result into kFails, so success and failure fit in the same int column.
    const auto asInt = [](std::optional<std::uint8_t> b) { return b ? int(*b) : kFails; };
    QCOMPARE(asInt(fieldByte(text)), byte);
    QCOMPARE(asInt(roundedByte(text)), rounded);
}

// The same table as a German user's tool reads it: the locale's decimal comma changes nothing.
void TestConversions::conversionsUnderACommaLocale() {
    // The function runs once for each row; being static, the locale object is built on the first
    // run and shared by the rest.
    static const testsupport::CommaLocale comma;
    if (!comma.ready())
        QSKIP(qPrintable(comma.why()));
    // Lives to the end of the function, so it is still in place while conversions() runs. The
    // check that follows keeps the row from passing without the comma in force.
    const testsupport::CommaNumbers numbers(comma);
    QVERIFY(numbers.active());
    conversions();
}

void TestConversions::halfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    // Ties go to the even neighbour on the negative side too: -2.5 lies between -3 and -2 and
    // gives -2.
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("50.5") << 50.5 << 50.0;
    // Not a tie, so the nearest whole number wins; it also shows that the result is not held to a
    // byte's range.
    QTest::newRow("60000.9") << 60000.9 << 60001.0;
}

void TestConversions::halfToEven() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(forms::roundHalfEven(value), rounded);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
