#!/bin/sh
# The large-directory figures of terminal_bench (its --large-json file) as an SVG plot on
# standard output: listing time and time per entry against the directory's size, ours beside
# nnn. POSIX sh and awk only.
#
#   bench/plot_large.sh build-bench/large-results.json > bench/large-directories.svg
set -eu

if [ $# -ne 1 ] || [ ! -r "$1" ]; then
  echo "usage: plot_large.sh LARGE-RESULTS.json > PLOT.svg" >&2
  exit 2
fi

exec awk '
# One result a line: {"tool": "nnn", "entries": 1000, ..., "listing_median_ms": 6.898, ...}
function field(line, name,    at, rest) {
  at = index(line, "\"" name "\": ")
  if (at == 0) return ""
  rest = substr(line, at + length(name) + 4)
  sub(/^"/, "", rest)
  sub(/[",}].*$/, "", rest)
  return rest
}

/"tool": / && /"listing_median_ms": / {
  tool = field($0, "tool")
  entries = field($0, "entries") + 0
  ms = field($0, "listing_median_ms") + 0
  if (!(tool in seen)) { seen[tool] = 1; tools[++toolCount] = tool }
  if (!(entries in sized)) { sized[entries] = 1; sizes[++sizeCount] = entries }
  listing[tool, entries] = ms
  perEntry[tool, entries] = ms * 1000 / entries
}

# The smallest step of 1, 2 or 5 times a power of ten that divides 0..top into at most six.
function step(top,    power, i, s) {
  if (top <= 0) return 1
  power = 1
  while (power * 10 <= top) power *= 10
  while (power > top) power /= 10
  split("0.1 0.2 0.5 1 2 5", factor, " ")
  for (i = 1; i <= 6; i++) {
    s = power * factor[i]
    if (top / s <= 6) return s
  }
  return power * 10
}

function label(value) {
  if (value >= 1000 && value % 1000 == 0) return sprintf("%dk", value / 1000)
  if (value == int(value)) return sprintf("%d", value)
  return sprintf("%g", value)
}

function panel(left, title, unit, values, digits,    i, k, t, top, ystep, xstep, xmax, x, y, \
               px, py, path, w, h) {
  w = 300; h = 220
  xmax = 0; top = 0
  for (i = 1; i <= sizeCount; i++) if (sizes[i] > xmax) xmax = sizes[i]
  for (k = 1; k <= toolCount; k++)
    for (i = 1; i <= sizeCount; i++)
      if ((tools[k], sizes[i]) in values && values[tools[k], sizes[i]] > top)
        top = values[tools[k], sizes[i]]
  ystep = step(top * 1.1); top = ystep * (int(top * 1.1 / ystep) + 1)
  xstep = step(xmax); xmax = xstep * (int((xmax - 1) / xstep) + 1)
  printf "<g transform=\"translate(%d,50)\">\n", left
  printf "<text x=\"%d\" y=\"-18\" text-anchor=\"middle\" font-weight=\"bold\">%s</text>\n", w / 2, title
  for (y = 0; y <= top + ystep / 2; y += ystep) {
    py = h - y / top * h
    printf "<line x1=\"0\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", w, py, py
    printf "<text x=\"-6\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", py + 4, label(y)
  }
  for (x = 0; x <= xmax + xstep / 2; x += xstep) {
    px = x / xmax * w
    printf "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\" stroke=\"#888888\"/>\n", px, px, h, h + 4
    printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", px, h + 18, label(x)
  }
  printf "<path d=\"M0,0V%dH%d\" fill=\"none\" stroke=\"#444444\"/>\n", h, w
  printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">entries</text>\n", w / 2, h + 36
  printf "<text transform=\"translate(-42,%d) rotate(-90)\" text-anchor=\"middle\">%s</text>\n", h / 2, unit
  for (k = 1; k <= toolCount; k++) {
    path = ""
    for (i = 1; i <= sizeCount; i++) {
      t = tools[k]
      if (!((t, sizes[i]) in values)) continue
      px = sizes[i] / xmax * w; py = h - values[t, sizes[i]] / top * h
      path = path (path == "" ? "M" : "L") sprintf("%.1f,%.1f", px, py)
      printf "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"/>\n", px, py, colour(t)
      printf "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"%s\" font-size=\"10\">%." digits "f</text>\n", \
             px, py + (t == "nnn" ? -8 : 16), colour(t), values[t, sizes[i]]
    }
    printf "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n", path, colour(t)
  }
  printf "</g>\n"
}

function colour(tool) {
  return tool == "quorvantel" ? "#0000AA" : tool == "nnn" ? "#AA5500" : "#00AA00"
}

END {
  if (sizeCount == 0) { print "plot_large.sh: no large-directory figures in the file" > "/dev/stderr"; exit 1 }
  # The sizes in order, for the lines.
  for (i = 1; i <= sizeCount; i++)
    for (k = i + 1; k <= sizeCount; k++)
      if (sizes[k] < sizes[i]) { t = sizes[i]; sizes[i] = sizes[k]; sizes[k] = t }
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"340\" font-family=\"sans-serif\" font-size=\"12\">"
  print "<rect width=\"800\" height=\"340\" fill=\"#ffffff\"/>"
  panel(70, "Listing the directory", "median ms", listing, 1)
  panel(460, "Per entry: level where the cost is linear", "median &#181;s per entry", perEntry, 2)
  for (k = 1; k <= toolCount; k++) {
    x = 70 + (k - 1) * 300
    printf "<rect x=\"%d\" y=\"318\" width=\"18\" height=\"4\" fill=\"%s\"/>\n", x, colour(tools[k])
    printf "<text x=\"%d\" y=\"324\">%s</text>\n", x + 24, tools[k] == "quorvantel" ? "quorvantel: re-listing it (D, Enter)" : tools[k] ": start-up in the directory"
  }
  print "</svg>"
}
' "$1"
