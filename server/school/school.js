// The school page's own script: sorting by any column, the grade filter and a
// refresh every minute while the page is open and visible. Sort, filter and
// scroll position survive the refresh and a reload (sessionStorage).
(function () {
  "use strict";

  var live = document.getElementById("live");
  var printButton = document.getElementById("print");
  if (printButton) {
    printButton.addEventListener("click", function () { window.print(); });
  }
  if (!live) {
    return;
  }

  var REFRESH_MS = 60000;
  var storageKey = "kavoret-school-" + (live.getAttribute("data-soft") || "");
  var state = { col: 0, desc: false, grade: "" };
  var lastRefresh = Date.now();
  var collator = new Intl.Collator("ja", { numeric: true, sensitivity: "base" });

  try {
    var saved = JSON.parse(sessionStorage.getItem(storageKey) || "null");
    if (saved && typeof saved.col === "number") {
      state.col = saved.col;
      state.desc = !!saved.desc;
      state.grade = typeof saved.grade === "string" ? saved.grade : "";
    }
    if (saved && typeof saved.scrollY === "number" && saved.reloaded) {
      window.scrollTo(0, saved.scrollY);
    }
  } catch (e) {
    // A broken saved state is ignored.
  }

  function save(extra) {
    var copy = { col: state.col, desc: state.desc, grade: state.grade };
    if (extra) {
      copy.scrollY = window.scrollY;
      copy.reloaded = true;
    }
    try {
      sessionStorage.setItem(storageKey, JSON.stringify(copy));
    } catch (e) {
      // Storage may be off; the page still works without it.
    }
  }

  function cellValue(row, col) {
    var cell = row.cells[col];
    if (!cell) {
      return "";
    }
    var v = cell.getAttribute("data-v");
    return v !== null ? v : cell.textContent.trim();
  }

  function isNumber(text) {
    return text !== "" && !isNaN(Number(text));
  }

  function applySort() {
    var table = document.getElementById("students");
    if (!table || !table.tBodies.length) {
      return;
    }
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var col = state.col;
    var sign = state.desc ? -1 : 1;
    var keyed = rows.map(function (row, index) {
      return { row: row, value: cellValue(row, col), index: index };
    });
    keyed.sort(function (a, b) {
      // Empty cells go last whichever way the column is sorted.
      if (a.value === "" || b.value === "") {
        if (a.value === b.value) {
          return a.index - b.index;
        }
        return a.value === "" ? 1 : -1;
      }
      var result;
      if (isNumber(a.value) && isNumber(b.value)) {
        result = Number(a.value) - Number(b.value);
      } else {
        result = collator.compare(a.value, b.value);
      }
      return result !== 0 ? sign * result : a.index - b.index;
    });
    var fragment = document.createDocumentFragment();
    keyed.forEach(function (k) { fragment.appendChild(k.row); });
    body.appendChild(fragment);
    var heads = table.querySelectorAll("th[data-col]");
    Array.prototype.forEach.call(heads, function (th) {
      var on = Number(th.getAttribute("data-col")) === col;
      th.classList.toggle("asc", on && !state.desc);
      th.classList.toggle("desc", on && state.desc);
      th.setAttribute("aria-sort", on ? (state.desc ? "descending" : "ascending") : "none");
    });
  }

  function applyFilter() {
    var table = document.getElementById("students");
    var select = document.getElementById("grade");
    if (!table || !select) {
      return;
    }
    if (state.grade !== "" && !select.querySelector('option[value="' + CSS.escape(state.grade) + '"]')) {
      state.grade = "";
    }
    select.value = state.grade;
    var shown = 0;
    var rows = table.tBodies[0].rows;
    for (var i = 0; i < rows.length; i++) {
      var visible = state.grade === "" || rows[i].getAttribute("data-grade") === state.grade;
      rows[i].hidden = !visible;
      if (visible) {
        shown++;
      }
    }
    var counter = document.getElementById("shown");
    if (counter) {
      counter.textContent = shown + "人";
    }
  }

  function wire() {
    var table = document.getElementById("students");
    if (table) {
      table.querySelector("thead").addEventListener("click", function (event) {
        var th = event.target.closest("th[data-col]");
        if (!th) {
          return;
        }
        var col = Number(th.getAttribute("data-col"));
        if (col === state.col) {
          state.desc = !state.desc;
        } else {
          state.col = col;
          // Names read best A to Z; figures best largest first.
          state.desc = th.classList.contains("n") || col > 2;
        }
        save(false);
        applySort();
      });
    }
    var select = document.getElementById("grade");
    if (select) {
      select.addEventListener("change", function () {
        state.grade = select.value;
        save(false);
        applyFilter();
      });
    }
    applySort();
    applyFilter();
  }

  function refresh() {
    lastRefresh = Date.now();
    var source = live.getAttribute("data-src");
    fetch(source, { cache: "no-store", credentials: "same-origin" })
      .then(function (response) {
        if (!response.ok) {
          throw new Error("HTTP " + response.status);
        }
        return response.text();
      })
      .then(function (html) {
        var x = window.scrollX;
        var y = window.scrollY;
        var box = live.querySelector(".scroll");
        var left = box ? box.scrollLeft : 0;
        live.innerHTML = html;
        wire();
        var newBox = live.querySelector(".scroll");
        if (newBox) {
          newBox.scrollLeft = left;
        }
        window.scrollTo(x, y);
        live.classList.remove("stale");
      })
      .catch(function () {
        // The server may be away for a moment; the page says so and tries again.
        live.classList.add("stale");
      });
  }

  wire();
  window.addEventListener("pagehide", function () { save(true); });
  setInterval(function () {
    if (document.visibilityState === "visible") {
      refresh();
    }
  }, REFRESH_MS);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible" && Date.now() - lastRefresh >= REFRESH_MS) {
      refresh();
    }
  });
})();
