# Turns the usage text of `vexil --help` into the manual page vexil.1, so the two
# never drift apart:
#   vexil --help | awk -v version=X.Y.Z -f usage-to-man.awk > vexil.1
# A line "heading:" at the margin starts a section ("usage:" is the synopsis), an
# indented "term   text" line (two or more spaces apart) a tagged paragraph, a more
# deeply indented line continues the text above it, and text at the margin forms
# paragraphs.

function roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    gsub(/'/, "\\(aq", text)
    return text
}

function line(text) {
    if (text ~ /^\./)
        text = "\\&" text
    print text
}

BEGIN {
    print ".TH VEXIL 1 \"\" \"vexil " version "\" \"User Commands\""
    print ".SH NAME"
    print "vexil \\- render the ZK Vexil ducker offline, without a host"
    in_text = 0
}

/^[^ ].*:$/ {
    heading = substr($0, 1, length($0) - 1)
    print ".SH " (heading == "usage" ? "SYNOPSIS" : "\"" toupper(roff(heading)) "\"")
    in_text = 0
    next
}

/^$/ {
    in_text = 0
    next
}

/^    / {
    sub(/^ +/, "")
    line(roff($0))
    next
}

/^  [^ ]/ {
    entry = substr($0, 3)
    term = entry
    text = ""
    if (match(entry, /   */)) {
        term = substr(entry, 1, RSTART - 1)
        text = substr(entry, RSTART + RLENGTH)
    }
    print ".TP"
    print "\\fB" roff(term) "\\fR"
    if (text != "")
        line(roff(text))
    in_text = 0
    next
}

{
    if (!in_text)
        print ".PP"
    in_text = 1
    line(roff($0))
}
