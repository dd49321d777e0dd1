/*
 * Turns the words of a command line into a Parsed in two passes. readOptions first splits options
 * from positional words; parse then takes the verb's words off the front of the positional ones,
 * narrowing the possible choices, and counts the rest against the names of the verb's arguments.
 * The first mistake in the options or the verb's words ends the reading. The result points into
 * the Command, which must outlive it.
 */
#include "parser.h"

#include <algorithm>

namespace {
using Kind = UsageError::Kind;

UsageError mistake(Kind kind, const QString &text) { return UsageError{kind, text}; }

std::optional<UsageError> readOptions(const Command &c, const QStringList &args, Parsed *p, QStringList *positional)
{
    bool options = true;
    // The longest form's word count marks where free text may begin. With one word, as in `ini set
    // FILE`, it begins after FILE, so `ini set a.cfg S K --help` stores "--help" while `ini set
    // --help` asks for help.
    qsizetype verbWords = 0;
    for (const Verb &v : c.verbs)
        for (const Verb::Choice &choice : v.choices)
            verbWords = qMax(verbWords, choice.words.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A negative number is a value ("-5"), not an option.
        const bool dashed = a.size() > 1 && a[0] == u'-' && !a[1].isDigit() && a[1] != u'.';
        if (!options || !dashed) {
            *positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            options = false;
            continue;
        }
        const bool twoDashes = a.startsWith(QLatin1String("--"));
        const QString body = a.mid(twoDashes ? 2 : 1);
        const qsizetype equals = body.indexOf(u'=');
        const QString name = equals < 0 ? body : body.left(equals);
        const Option *option = nullptr;
        // One dash is enough for a long name, but a short name needs exactly one dash and one
        // character.
        for (const Option &o : c.options)
            if (o.name == name || (!twoDashes && name.size() == 1 && o.shortName == name[0]))
                option = &o;
        // Among free-text arguments only the options that take a value are
        // read ("--codepage NAME"): a value such as "-h" or "-x" is stored.
        if (c.textArguments && positional->size() > verbWords && (!option || option->value.isEmpty())) {
            *positional << a;
            continue;
        }
        if (!option)
            return mistake(Kind::Option, QStringLiteral("未知的选项：%1").arg(equals < 0 ? a : a.left(a.indexOf(u'='))));
        QString value;
        if (option->value.isEmpty()) {
            if (equals >= 0)
                return mistake(Kind::Option, QStringLiteral("选项 --%1 不带值：%2").arg(option->name, a));
        } else if (equals >= 0) {
            value = body.mid(equals + 1);
        } else if (++i < args.size()) {
            // The next word is the value whatever it looks like, so `--to --force` gives `to` the
            // value "--force".
            value = args[i];
        } else {
            return mistake(Kind::Option, QStringLiteral("缺少参数：--%1 %2").arg(option->name, option->value));
        }
        // An empty value ("--game-dir=", a variable that was not set) would
        // fall back to the environment or the working folder: a mistake to
        // tell, not a folder to write in.
        if (!option->value.isEmpty() && value.isEmpty())
            return mistake(Kind::Option, QStringLiteral("选项 --%1 的值不能为空").arg(option->name));
        const QStringList choices = option->choices();
        if (!choices.isEmpty() && !choices.contains(value))
            return mistake(Kind::Option,
                           QStringLiteral("--%1 只能是 %2：%3").arg(option->name, choices.join(QStringLiteral("、")), value));
        if (option->name == QLatin1String("help"))
            p->help = true;
        // Stored under the long name even when the short one was given. A switch is stored with an
        // empty value, so callers test for its presence; a repeated option keeps the last value.
        p->options.insert(option->name, value);
    }
    return std::nullopt;
}
} // namespace

Parsed parse(const Command &c, const QStringList &args)
{
    Parsed p;
    QStringList positional;
    if ((p.error = readOptions(c, args, &p, &positional)))
        return p;
    // Help is answered before the verb is looked for, so `history --help` is no mistake; `choice`
    // stays null here.
    if (p.help) {
        p.arguments = positional; // the window's help takes none
        return p;
    }
    // The verb's words, one after the other, among the choices still possible.
    struct Candidate {
        const Verb *verb;
        const Verb::Choice *choice;
    };
    QList<Candidate> candidates;
    for (const Verb &v : c.verbs)
        for (const Verb::Choice &choice : v.choices)
            candidates.append({&v, &choice});
    // Each round takes one word and keeps the candidates that have it at this slot. For `replace
    // armour` the second round still offers raise and restore with no word left, so the mistake
    // names "raise|restore".
    for (qsizetype slot = 0;; ++slot) {
        QStringList choices;
        bool complete = false;
        for (const Candidate &k : candidates) {
            if (k.choice->words.size() > slot)
                choices += k.choice->words[slot];
            else
                complete = true;
        }
        if (choices.isEmpty() || (complete && positional.isEmpty()))
            break;
        if (positional.isEmpty()) {
            choices.removeDuplicates();
            p.error = mistake(Kind::MissingArgument, QStringLiteral("缺少参数：%1").arg(choices.join(u'|')));
            return p;
        }
        const QString word = positional.takeFirst();
        p.words << word;
        QList<Candidate> matching;
        for (const Candidate &k : candidates)
            if (k.choice->words.size() > slot && k.choice->words[slot] == word)
                matching << k;
        if (matching.isEmpty()) {
            p.error = mistake(Kind::UnknownCommand,
                              QStringLiteral("未知的命令：%1").arg((QStringList{c.name} + p.words).join(u' ')));
            return p;
        }
        candidates = matching;
    }
    // The command must have at least one choice, or there is no first candidate.
    p.choice = candidates.first().choice;
    const QStringList &names = candidates.first().verb->arguments;
    qsizetype required = 0;
    for (const QString &n : names)
        required += n.startsWith(u'[') ? 0 : 1;
    // "ID... FILE": a name that repeats takes what the names after it leave.
    const bool repeats =
        std::any_of(names.begin(), names.end(), [](const QString &n) { return n.contains(QLatin1String("...")); });
    if (positional.size() < required) {
        // Required names stand before the bracketed ones, so the number given is the index of the
        // first one missing: `ini get a.cfg` has one of three and is told SECTION.
        p.error = mistake(Kind::MissingArgument, QStringLiteral("缺少参数：%1").arg(names[positional.size()]));
    } else if (!repeats && positional.size() > names.size()) {
        p.error = mistake(Kind::ExtraArguments,
                          QStringLiteral("多余的参数：%1").arg(positional.mid(names.size()).join(u' ')));
    }
    p.arguments = positional;
    return p;
}
