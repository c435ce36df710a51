// SPDX-License-Identifier: GPL-3.0-or-later
// The occurrences of a repeating appointment, as libical's iterator makes
// them from the rule, read as the book's local days and times. The suite runs
// twice, in Paris and in New York: a zoned series keeps its own wall time.
#include "ical/repetition.h"
#include "store/erreur.h"

#include <QDateTime>
#include <QTest>

namespace {

// An expected occurrence: "L:2027-01-05 09:00" a wall time of the book,
// "U:2027-03-16T08:30:00Z" a moment (shown at the book's own local time),
// "J:2027-03-01" a whole day.
QString attendue(const QString &texte)
{
    // A moment goes through the process's local zone, so one row serves both runs: 08:30Z on 16
    // March 2027 is expected as 09:30 in Paris and as 04:30 in New York.
    if (texte.startsWith(QLatin1String("U:"))) {
        QDateTime utc = QDateTime::fromString(texte.mid(2), Qt::ISODate);
        utc.setTimeSpec(Qt::UTC);
        return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // The other two prefixes are dropped without conversion, so what follows must already be
    // written as texte() writes it: "2027-01-05 09:00" or "2027-03-01".
    return texte.mid(2);
}

// A null time marks a whole day and gives the date alone. Midnight is a valid QTime, not a null
// one, so it would still print " 00:00". Seconds are left out, as in attendue().
QString texte(const Repetition::Occurrence &o)
{
    return o.heure.isNull() ? o.jour.toString(Qt::ISODate)
                            : o.jour.toString(Qt::ISODate) + QLatin1Char(' ') + o.heure.toString(QStringLiteral("HH:mm"));
}

// Order is kept, so comparing the result with the expected strings checks the sequence as well as
// the contents.
QStringList textes(const QList<Repetition::Occurrence> &occurrences)
{
    QStringList t;
    for (const auto &o : occurrences)
        t << texte(o);
    return t;
}

} // namespace

class TestRepetition : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row,
    // so the two names must change together.
    void occurrencesDeLaRegle_data();
    void occurrencesDeLaRegle();
    void heureGardeeDansSonFuseau();
    void plusQueQuotidiennePlafonnee();
    void regleIllisibleRefusee_data();
    void regleIllisibleRefusee();
};

// Rows with an empty zone expect wall times, the same in both runs; rows in Europe/Paris expect
// moments, which fall at different local times, and sometimes on different local days, in the two
// runs.
void TestRepetition::occurrencesDeLaRegle_data()
{
    // Values are streamed into a row in the order of these columns, while the test fetches them by
    // name and type: a column added or moved here has to be matched in each row.
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QString>("debut");   // "2027-01-05 09:00", or a day alone
    QTest::addColumn<QString>("fuseau");
    QTest::addColumn<QByteArray>("exdate");
    QTest::addColumn<QByteArray>("rdate");
    QTest::addColumn<QDate>("du");
    QTest::addColumn<QDate>("au");
    QTest::addColumn<QStringList>("occurrences");
    // The whole of 2027 is the range for rules that end by themselves; a rule without COUNT or
    // UNTIL gets an end of its own, which keeps its expected list short.
    const QDate d(2027, 1, 1), f(2027, 12, 31);
    // COUNT includes the start itself: three occurrences from the 5th end on the 7th.
    QTest::newRow("chaque jour, 3 fois") << QByteArray("FREQ=DAILY;COUNT=3") << "2027-01-05 09:00" << "" << QByteArray()
                                         << QByteArray() << d << f
                                         << QStringList{"L:2027-01-05 09:00", "L:2027-01-06 09:00", "L:2027-01-07 09:00"};
    // 8 January 2027 is a Friday, so the next occurrence is Monday the 11th. The range includes
    // its last day: the one at 08:15 on the 13th is expected.
    QTest::newRow("jours ouvrables") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR") << "2027-01-08 08:15" << ""
                                     << QByteArray() << QByteArray() << d << QDate(2027, 1, 13)
                                     << QStringList{"L:2027-01-08 08:15", "L:2027-01-11 08:15", "L:2027-01-12 08:15",
                                                    "L:2027-01-13 08:15"};
    QTest::newRow("mardi et jeudi") << QByteArray("FREQ=WEEKLY;BYDAY=TU,TH") << "2027-01-05 18:00" << "" << QByteArray()
                                    << QByteArray() << d << QDate(2027, 1, 14)
                                    << QStringList{"L:2027-01-05 18:00", "L:2027-01-07 18:00", "L:2027-01-12 18:00",
                                                   "L:2027-01-14 18:00"};
    // Every other week is counted from the start: 5 January, 19 January, 2 February. The next, 16
    // February, is past the end of the range.
    QTest::newRow("toutes les deux semaines") << QByteArray("FREQ=WEEKLY;INTERVAL=2") << "2027-01-05 10:00" << ""
                                              << QByteArray() << QByteArray() << d << QDate(2027, 2, 10)
                                              << QStringList{"L:2027-01-05 10:00", "L:2027-01-19 10:00",
                                                             "L:2027-02-02 10:00"};
    // Months without a 31st have no occurrence.
    QTest::newRow("chaque mois le 31") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31") << "2027-01-31 09:00" << ""
                                       << QByteArray() << QByteArray() << d << QDate(2027, 7, 31)
                                       << QStringList{"L:2027-01-31 09:00", "L:2027-03-31 09:00", "L:2027-05-31 09:00",
                                                      "L:2027-07-31 09:00"};
    // The ordinal counts Tuesdays within the month, not weeks: January 2027 has them on the 5th,
    // 12th and 19th, so the third is the 19th.
    QTest::newRow("troisième mardi") << QByteArray("FREQ=MONTHLY;BYDAY=3TU") << "2027-01-19 14:00" << "" << QByteArray()
                                     << QByteArray() << d << QDate(2027, 3, 31)
                                     << QStringList{"L:2027-01-19 14:00", "L:2027-02-16 14:00", "L:2027-03-16 14:00"};
    QTest::newRow("dernier vendredi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR") << "2027-01-29 16:00" << ""
                                      << QByteArray() << QByteArray() << d << QDate(2027, 3, 31)
                                      << QStringList{"L:2027-01-29 16:00", "L:2027-02-26 16:00", "L:2027-03-26 16:00"};
    // BYSETPOS=-1 keeps the last of the month's weekdays: 31 January and 28 February 2027 are
    // Sundays, giving Friday the 29th and Friday the 26th, while 31 March is a Wednesday and
    // stays.
    QTest::newRow("dernier jour ouvrable (BYSETPOS)")
        << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1") << "2027-01-29 17:00" << "" << QByteArray()
        << QByteArray() << d << QDate(2027, 3, 31)
        << QStringList{"L:2027-01-29 17:00", "L:2027-02-26 17:00", "L:2027-03-31 17:00"};
    // A negative month day counts back from the end, so February gives its 28th, where
    // BYMONTHDAY=31 would give nothing.
    QTest::newRow("dernier jour du mois") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1") << "2027-01-31 12:00" << ""
                                          << QByteArray() << QByteArray() << d << QDate(2027, 3, 31)
                                          << QStringList{"L:2027-01-31 12:00", "L:2027-02-28 12:00",
                                                         "L:2027-03-31 12:00"};
    // Years without a 29 February are skipped, not moved to a neighbouring day, so the series goes
    // from 2028 to 2032. The start has no time, which makes whole days.
    QTest::newRow("29 février") << QByteArray("FREQ=YEARLY") << "2028-02-29" << "" << QByteArray() << QByteArray()
                                << QDate(2028, 1, 1) << QDate(2036, 12, 31)
                                << QStringList{"J:2028-02-29", "J:2032-02-29", "J:2036-02-29"};
    // UNTIL is inclusive: the occurrence at exactly 09:00 on the 7th is still made.
    QTest::newRow("jusqu'au") << QByteArray("FREQ=DAILY;UNTIL=20270107T090000") << "2027-01-05 09:00" << ""
                              << QByteArray() << QByteArray() << d << f
                              << QStringList{"L:2027-01-05 09:00", "L:2027-01-06 09:00", "L:2027-01-07 09:00"};
    // The first occurrence always counts, even with an end before it.
    QTest::newRow("fin avant le début") << QByteArray("FREQ=DAILY;UNTIL=20270101T090000") << "2027-01-05 09:00" << ""
                                        << QByteArray() << QByteArray() << d << f
                                        << QStringList{"L:2027-01-05 09:00"};
    // An excluded occurrence still uses up the count: the four are the 5th to the 8th, the 6th is
    // taken out, and no 9th replaces it.
    QTest::newRow("une exclue") << QByteArray("FREQ=DAILY;COUNT=4") << "2027-01-05 09:00" << ""
                                << QByteArray("20270106T090000") << QByteArray() << d << f
                                << QStringList{"L:2027-01-05 09:00", "L:2027-01-07 09:00", "L:2027-01-08 09:00"};
    // An added date does not use up the count and takes its place in time order: two weekly
    // occurrences plus the one of the 10th make three.
    QTest::newRow("une ajoutée") << QByteArray("FREQ=WEEKLY;COUNT=2") << "2027-01-05 09:00" << "" << QByteArray()
                                 << QByteArray("20270110T110000") << d << f
                                 << QStringList{"L:2027-01-05 09:00", "L:2027-01-10 11:00", "L:2027-01-12 09:00"};
    QTest::newRow("journée entière") << QByteArray("FREQ=YEARLY;COUNT=2") << "2027-03-01" << "" << QByteArray()
                                     << QByteArray() << d << QDate(2028, 12, 31)
                                     << QStringList{"J:2027-03-01", "J:2028-03-01"};
    // 09:30 in Paris, across both changes of 2027 (28 March, 31 October).
    QTest::newRow("Paris au printemps") << QByteArray("FREQ=WEEKLY") << "2027-03-16 09:30" << "Europe/Paris"
                                        << QByteArray() << QByteArray() << QDate(2027, 3, 15) << QDate(2027, 4, 6)
                                        << QStringList{"U:2027-03-16T08:30:00Z", "U:2027-03-23T08:30:00Z",
                                                       "U:2027-03-30T07:30:00Z", "U:2027-04-06T07:30:00Z"};
    // The wall time stays at 09:30 while the moment shifts: 07:30Z in summer time, 08:30Z once
    // Paris is back an hour on 31 October.
    QTest::newRow("Paris à l'automne") << QByteArray("FREQ=WEEKLY") << "2027-10-19 09:30" << "Europe/Paris"
                                       << QByteArray() << QByteArray() << QDate(2027, 10, 18) << QDate(2027, 11, 3)
                                       << QStringList{"U:2027-10-19T07:30:00Z", "U:2027-10-26T07:30:00Z",
                                                      "U:2027-11-02T08:30:00Z"};
    // 02:30 does not exist on 28 March in Paris: 03:00, the first time that does.
    QTest::newRow("heure sautée") << QByteArray("FREQ=DAILY") << "2027-03-27 02:30" << "Europe/Paris" << QByteArray()
                                  << QByteArray() << QDate(2027, 3, 26) << QDate(2027, 3, 29)
                                  << QStringList{"U:2027-03-27T01:30:00Z", "U:2027-03-28T01:00:00Z",
                                                 "U:2027-03-29T00:30:00Z", "U:2027-03-30T00:30:00Z"};
    // 02:30 happens twice on 31 October: the first.
    QTest::newRow("heure doublée") << QByteArray("FREQ=DAILY") << "2027-10-30 02:30" << "Europe/Paris" << QByteArray()
                                   << QByteArray() << QDate(2027, 10, 29) << QDate(2027, 11, 1)
                                   << QStringList{"U:2027-10-30T00:30:00Z", "U:2027-10-31T00:30:00Z",
                                                  "U:2027-11-01T01:30:00Z", "U:2027-11-02T01:30:00Z"};
    // The exclusion is matched as a moment, not as text: 08:30Z on 6 January is 09:30 in Paris,
    // the second occurrence of the series.
    QTest::newRow("exclue en UTC") << QByteArray("FREQ=DAILY;COUNT=3") << "2027-01-05 09:30" << "Europe/Paris"
                                   << QByteArray("20270106T083000Z") << QByteArray() << d << f
                                   << QStringList{"U:2027-01-05T08:30:00Z", "U:2027-01-07T08:30:00Z"};
}

// One Repetition answers three requests in a row, over the full range, from a later day and with a
// cap of one, so a request must not depend on what the one before left behind.
void TestRepetition::occurrencesDeLaRegle()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QString, debut);
    QFETCH(QString, fuseau);
    QFETCH(QByteArray, exdate);
    QFETCH(QByteArray, rdate);
    QFETCH(QDate, du);
    QFETCH(QDate, au);
    QFETCH(QStringList, occurrences);
    Repetition::Regle regle;
    regle.rrule = rrule;
    regle.jour = QDate::fromString(debut.left(10), Qt::ISODate);
    // A day alone is 10 characters and leaves the time null, which makes a whole-day series;
    // "2027-01-05 09:00" is longer, and its time starts at index 11.
    if (debut.size() > 10)
        regle.heure = QTime::fromString(debut.mid(11), QStringLiteral("HH:mm"));
    regle.fuseau = fuseau;
    // An empty column means no exclusion at all, so nothing is added to the list: an empty entry
    // would be handed to the parser as a date.
    if (!exdate.isEmpty())
        regle.exdates << exdate;
    if (!rdate.isEmpty())
        regle.rdates << rdate;
    Repetition repetition(regle);
    // Moments are listed beyond the range: those of its days in this book's zone count.
    QStringList attendues;
    for (const QString &o : std::as_const(occurrences)) {
        const QString a = attendue(o);
        const QDate jour = QDate::fromString(a.left(10), Qt::ISODate);
        // The last moment of "heure sautée", 00:30Z on 30 March, shows why: in Paris it is 02:30
        // on the 30th, past the range, but in New York it is 20:30 on the 29th and is expected.
        if (jour >= du && jour <= au)
            attendues << a;
    }
    QCOMPARE(textes(repetition.occurrences(du, au, 1000)), attendues);
    // The flag describes the latest request, so it is read before the next one. A cap of 1000 is
    // far above what these rows make.
    QVERIFY(!repetition.tronquee());
    // From the second occurrence's day on, as when the horizon moves: the same,
    // less the first (the iterator then starts late).
    if (attendues.size() >= 3) {
        const QDate second = QDate::fromString(attendues[1].left(10), Qt::ISODate);
        // COUNT is still counted from the series' start, not from the range: three daily
        // occurrences from the 5th, asked for from the 6th, give the 6th and 7th and no 8th.
        QCOMPARE(textes(repetition.occurrences(second, au, 1000)), attendues.mid(1));
    }
    // A cap cuts the list and says so.
    QCOMPARE(textes(repetition.occurrences(du, au, 1)), attendues.mid(0, 1));
    // Reaching the cap is not enough to set the flag, something must have been left out: a row
    // with a single occurrence fits a cap of one exactly and must report false.
    QCOMPARE(repetition.tronquee(), attendues.size() > 1);
}

// The series crosses both clock changes, and each occurrence is converted back from the book's
// local time to Paris, so a wrong offset on either side shows up.
void TestRepetition::heureGardeeDansSonFuseau()
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;BYDAY=TU";
    regle.jour = QDate(2027, 3, 16);
    regle.heure = QTime(9, 30);
    regle.fuseau = QStringLiteral("Europe/Paris");
    Repetition repetition(regle);
    const auto occurrences = repetition.occurrences(QDate(2027, 3, 1), QDate(2027, 11, 30), 1000);
    // From 16 March to 30 November is 259 days, or 37 weeks, so 38 Tuesdays with both ends.
    // Morning in Paris is the same date in New York, so the count holds in both runs.
    QCOMPARE(occurrences.size(), 38);
    // What the rule says, in Paris: every one at 09:30 there, whatever the book's zone.
    for (const auto &o : occurrences) {
        // The original stamp keeps the series' own wall time, while jour and heure carry the same
        // occurrence in the book's local time.
        QVERIFY2(o.original.endsWith("T093000"), o.original.constData());
        const QDateTime ici(o.jour, o.heure, Qt::LocalTime);
        const QDateTime aParis = ici.toTimeZone(QTimeZone("Europe/Paris"));
        QCOMPARE(aParis.time(), QTime(9, 30));
        // Qt numbers the days from Monday as 1, so 2 is Tuesday, the day named in the rule.
        QCOMPARE(aParis.date().dayOfWeek(), 2);
    }
}

// Rules finer than a day can make huge lists or search for very long, so the cap and the
// truncation flag are what bounds them here.
void TestRepetition::plusQueQuotidiennePlafonnee()
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=SECONDLY";
    regle.jour = QDate(2027, 1, 5);
    regle.heure = QTime(9, 0);
    Repetition repetition(regle);
    QVERIFY(repetition.plusQueQuotidienne());
    // With neither COUNT nor UNTIL the rule never ends by itself.
    QVERIFY(!repetition.finie());
    const auto occurrences = repetition.occurrences(QDate(2027, 1, 1), QDate(2029, 1, 1), 100000);
    QCOMPARE(occurrences.size(), 100000);
    QVERIFY(repetition.tronquee());
    // The last of 100000 is 99999 seconds after the start, or 27 h 46 min 39 s: 09:00 on the 5th
    // becomes 12:46:39 on the 6th.
    QCOMPARE(texte(occurrences.last()), QStringLiteral("2027-01-06 12:46"));
    // One that libical would walk second by second for months is kept, and
    // makes nothing but says so; an hourly one on weekdays is made.
    regle.rrule = "FREQ=SECONDLY;BYMONTH=12";
    // A new object is built for each changed rule; the Regle itself is reused and keeps its 09:00
    // start.
    Repetition rare(regle);
    QVERIFY(rare.occurrences(QDate(2027, 1, 1), QDate(2027, 11, 30), 10).isEmpty());
    // Here the flag is set on an empty list, well under the cap of 10: it says that the search was
    // cut short, not that the list is full.
    QVERIFY(rare.tronquee());
    regle.rrule = "FREQ=HOURLY;INTERVAL=4;BYDAY=MO,TU,WE,TH,FR";
    regle.jour = QDate(2027, 1, 8);  // a Friday
    Repetition horaire(regle);
    // The four-hour step keeps its phase across the weekend: from Friday 21:00 to Monday 01:00 is
    // 52 hours, or 13 steps, of which those on Saturday and Sunday are dropped.
    QCOMPARE(textes(horaire.occurrences(QDate(2027, 1, 8), QDate(2027, 1, 11), 100)),
             (QStringList{"2027-01-08 09:00", "2027-01-08 13:00", "2027-01-08 17:00", "2027-01-08 21:00",
                          "2027-01-11 01:00", "2027-01-11 05:00", "2027-01-11 09:00", "2027-01-11 13:00",
                          "2027-01-11 17:00", "2027-01-11 21:00"}));
}

// Each row spoils a single input and leaves the others acceptable, so a refusal can only come from
// the rule, the zone or the exclusion it is named after.
void TestRepetition::regleIllisibleRefusee_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QString>("fuseau");
    QTest::addColumn<QByteArray>("exdate");
    QTest::newRow("fréquence inconnue") << QByteArray("FREQ=PARFOIS") << "" << QByteArray();
    QTest::newRow("vide") << QByteArray() << "" << QByteArray();
    QTest::newRow("fuseau inconnu") << QByteArray("FREQ=DAILY") << "Europe/Atlantide" << QByteArray();
    QTest::newRow("exclusion illisible") << QByteArray("FREQ=DAILY") << "" << QByteArray("demain");
}

void TestRepetition::regleIllisibleRefusee()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QString, fuseau);
    QFETCH(QByteArray, exdate);
    Repetition::Regle regle;
    regle.rrule = rrule;
    regle.jour = QDate(2027, 1, 5);
    regle.heure = QTime(9, 0);
    regle.fuseau = fuseau;
    if (!exdate.isEmpty())
        regle.exdates << exdate;
    try {
        // The constructor alone must throw: no occurrence is asked for, so an unreadable rule is
        // refused before it can be used.
        Repetition repetition(regle);
        QFAIL("a rule that cannot be read was taken");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), Repetition::RegleIllisible);
        // Only the start of the message is compared, which leaves room for details after it; on
        // failure the full description is printed.
        QVERIFY2(e.description().startsWith(QStringLiteral("règle de répétition illisible")),
                 qPrintable(e.description()));
    }
}

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestRepetition)
#include "test_repetition.moc"
