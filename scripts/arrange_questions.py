#!/usr/bin/env python3
"""Arranges the sample's question source so that a caller cannot score by guessing.

The game asks questions in order, so the order is part of the game: subjects
are interleaved (each spread evenly over the file, its questions in an order
fixed by a hash of their text, so runs such as one capital after another are
broken up), and the right answers are placed by a pseudo-random sequence from
a fixed seed. Placements are tried seed after seed until no simple guessing
rule (always one letter, A-B-C-D by number, the letter after the last right
one, ...) is right more than 28% of the time.

The result depends only on the questions and their subjects, not on the order
the file has them in, so running this on its own output changes nothing.

    python3 scripts/arrange_questions.py [SOURCE] [--out FILE]

SOURCE defaults to sample/questions.txt and is rewritten unless --out is given.
Each subject starts with a "# --- Subject ---" line; the comments before the
first one are kept as the file's head.
"""
import argparse
import pathlib
import sys

FIRST_SEED = 1
RULE_LIMIT = 0.28
LETTERS = "ABCD"


def fnv1a(text):
    h = 2166136261
    for byte in text.encode("utf-8"):
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


class XorShift32:
    """A generator of our own, so the placement is the same in every Python."""

    def __init__(self, seed):
        self.state = (seed * 2654435761) & 0xFFFFFFFF or 1

    def below(self, n):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x % n


def read_source(path):
    head, questions, subject, block = [], [], None, []

    def end_block():
        if block:
            fields = {}
            for line in block:
                key, _, value = line.partition(":")
                fields[key.strip().upper()] = value.strip()
            answers = [fields[k] for k in LETTERS if k in fields]
            right = answers[LETTERS.index(fields["ANSWER"].upper())]
            questions.append({"subject": subject, "q": fields["Q"], "answers": answers,
                              "right": right})
            block.clear()

    for raw in path.read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line.startswith("# --- ") and line.endswith(" ---"):
            end_block()
            subject = line[6:-4]
        elif subject is None:
            head.append(raw)
        elif not line:
            end_block()
        elif not line.startswith("#"):
            block.append(line)
    end_block()
    while head and not head[-1].strip():
        head.pop()
    return head, questions


def interleave(questions):
    """Each subject's k-th of n questions at (k + 1/2) / n of the way through."""
    by_subject = {}
    for q in questions:
        by_subject.setdefault(q["subject"], []).append(q)
    keyed = []
    for subject, qs in sorted(by_subject.items()):
        qs.sort(key=lambda q: (fnv1a(q["q"]), q["q"]))
        for k, q in enumerate(qs):
            keyed.append(((2 * k + 1) / (2 * len(qs)), subject, q))
    keyed.sort(key=lambda item: (item[0], item[1]))
    return [q for _, _, q in keyed]


def guessing_rules():
    """Each rule guesses question i's letter from the right letters before it."""
    rules = {}
    for k in range(4):
        rules["always " + LETTERS[k]] = lambda i, seen, k=k: k
        rules["A-B-C-D by number, from " + LETTERS[k]] = lambda i, seen, k=k: (i + k) % 4
        rules["D-C-B-A by number, from " + LETTERS[k]] = lambda i, seen, k=k: (k - i) % 4
        rules[f"{k} letters after the last right one"] = (
            lambda i, seen, k=k: (seen[-1] + k) % 4 if seen else 0)
    for back in (2, 3, 4):
        rules[f"the right one {back} questions before"] = (
            lambda i, seen, back=back: seen[-back] if len(seen) >= back else 0)

    def least_recent(i, seen):
        last = {letter: -1 for letter in range(4)}
        for at, letter in enumerate(seen):
            last[letter] = at
        return min(range(4), key=lambda letter: last[letter])

    def counted(pick):
        return lambda i, seen: pick(range(4), key=lambda letter: seen.count(letter))

    rules["the letter right least recently"] = least_recent
    rules["the letter right least often"] = counted(min)
    rules["the letter right most often"] = counted(max)
    return rules


def best_rule(rights):
    best = (0.0, "")
    for name, rule in guessing_rules().items():
        hits = sum(rule(i, rights[:i]) == right for i, right in enumerate(rights))
        best = max(best, (hits / len(rights), name))
    return best


def place_answers(questions):
    for seed in range(FIRST_SEED, FIRST_SEED + 1000):
        random = XorShift32(seed)
        rights = [random.below(len(q["answers"])) for q in questions]
        score, _ = best_rule(rights)
        if score <= RULE_LIMIT:
            return seed, rights
    sys.exit("arrange_questions: no seed keeps every guessing rule at 28% or less")


def write_source(head, questions, rights, out):
    lines = list(head)
    subject = None
    for q, right in zip(questions, rights):
        if q["subject"] != subject:
            subject = q["subject"]
            lines += ["", f"# --- {subject} ---"]
        wrong = [a for a in q["answers"] if a != q["right"]]
        answers = wrong[:right] + [q["right"]] + wrong[right:]
        lines += ["", "Q: " + q["q"]]
        lines += [f"{LETTERS[k]}: {a}" for k, a in enumerate(answers)]
        lines += ["Answer: " + LETTERS[right]]
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", nargs="?",
                        default=pathlib.Path(__file__).resolve().parent.parent / "sample" /
                        "questions.txt")
    parser.add_argument("--out")
    args = parser.parse_args()
    source = pathlib.Path(args.source)
    head, questions = read_source(source)
    for q in questions:
        if q["answers"].count(q["right"]) != 1:
            sys.exit(f"arrange_questions: two answers alike in {q['q']!r}")
    questions = interleave(questions)
    seed, rights = place_answers(questions)
    write_source(head, questions, rights, pathlib.Path(args.out) if args.out else source)
    score, name = best_rule(rights)
    print(f"{len(questions)} questions, seed {seed}: the best guessing rule "
          f"({name}) is right {score:.1%} of the time", file=sys.stderr)


if __name__ == "__main__":
    main()
