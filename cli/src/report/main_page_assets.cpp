/*
 * Holds the two texts that generate_html embeds word for word: the page's style sheet, placed in
 * the head, and its script, placed before the closing body tag. Both are raw string literals, so
 * their content reaches the page unchanged, and expect_golden can swap each for a one-line marker
 * so goldens track only the markup. The selectors and ids they use must match what main_page.cpp
 * writes: sortable headers, cycle-row and cycle-detail pairs, the two filter boxes and the cyclic
 * file list.
 */
#include "report/main_page_assets.h"

namespace gyx::report {

// The rules here give .cyclic-file.hidden display none, which the filter script toggles through
// the hidden class. .section-anchor spans sit 1rem above their heading, so a jump leaves a small
// margin. The search clear button starts hidden, and the script shows it while a filter term is
// set. .cycle-row.expanded shares the hover colour, so an open cycle stays marked.
const std::string_view kMainPageStyle = R"css(    <style>
        * { box-sizing: border-box; margin: 0; padding: 0; }
        body { max-width: 960px; margin: 0 auto; padding: 2rem 1rem; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: #1a1a2e; background: #f5f5fa; line-height: 1.6; }
        a { color: #4a4ae0; }
        h1 { font-size: 1.75rem; margin-bottom: 0.25rem; }
        h2 { font-size: 1.25rem; margin: 2rem 0 1rem; padding-bottom: 0.4rem; border-bottom: 2px solid #e0e0e8; }
        .date { color: #888; font-size: 0.9rem; margin-bottom: 1.5rem; }
        .toc { background: #fff; border-radius: 8px; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.08); padding: 0.9rem 1.25rem; margin-bottom: 1.5rem; }
        .toc-title { font-size: 0.75rem; font-weight: 700; text-transform: uppercase; letter-spacing: 0.05em; color: #888; margin-bottom: 0.3rem; }
        .toc-list { list-style: none; display: flex; flex-wrap: wrap; gap: 0.4rem 1.25rem; }
        .toc-list a { color: #4a4ae0; text-decoration: none; }
        .toc-list a:hover { text-decoration: underline; }
        .section-anchor { display: block; position: relative; top: -1rem; visibility: hidden; }
        .back-top { float: right; font-size: 0.75rem; font-weight: 400; color: #888; text-decoration: none; }
        .traces-link-sm { font-size: 0.8rem; color: #4a4ae0; white-space: nowrap; }
        .cards { display: flex; flex-wrap: wrap; gap: 1rem; }
        .card { flex: 1; min-width: 140px; background: #fff; border-radius: 8px; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.08); padding: 1.25rem 1rem; text-align: center; }
        .card-value { font-size: 2rem; font-weight: 700; color: #4a4ae0; }
        .card-label { font-size: 0.85rem; color: #666; }
        table { width: 100%; background: #fff; border-radius: 8px; border-collapse: collapse; overflow: hidden; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.08); }
        th, td { padding: 0.6rem 1rem; text-align: left; border-bottom: 1px solid #eee; vertical-align: top; }
        th { font-weight: 600; font-size: 0.85rem; text-transform: uppercase; background: #fafaff; color: #555; }
        .bar-cell { width: 40%; }
        .bar { height: 1.2rem; min-width: 2px; background: #4a4ae0; border-radius: 3px; }
        th.sortable { cursor: pointer; user-select: none; white-space: nowrap; }
        th.sortable::after { content: " \2195"; opacity: 0.3; float: right; }
        th.sortable.asc::after { content: " \25B2"; opacity: 1; }
        th.sortable.desc::after { content: " \25BC"; opacity: 1; }
        .search-container { position: relative; margin-bottom: 0.5rem; }
        .search-input { width: 100%; padding: 0.5rem 2.25rem 0.5rem 0.75rem; border: 1px solid #d0d0dc; border-radius: 6px; font-size: 0.9rem; background: #fff; }
        .search-input:focus { outline: none; border-color: #4a4ae0; box-shadow: 0 0 0 3px rgba(74, 74, 224, 0.2); }
        .search-clear { display: none; position: absolute; right: 0.5rem; top: 50%; transform: translateY(-50%); border: none; background: none; font-size: 1.2rem; line-height: 1; color: #888; cursor: pointer; }
        .search-count { font-size: 0.8rem; color: #888; margin-bottom: 0.5rem; }
        .cyclic-list { list-style: none; background: #fff; border: 1px solid #e0e0e8; border-radius: 8px; max-height: 420px; overflow-y: auto; padding: 0.4rem 0; }
        .cyclic-file { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.8rem; padding: 0.1rem 1rem; }
        .cyclic-file.hidden { display: none; }
        .files { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.8rem; }
        .line-nums { color: #888; font-size: 0.75rem; }
        .pkg-tag { display: inline-block; background: #e8e8f8; color: #4a4ae0; border-radius: 10px; padding: 0 0.5rem; margin: 0.1rem 0.25rem 0.1rem 0; font-size: 0.8rem; }
        .cycle-row { cursor: pointer; }
        .cycle-row:hover, .cycle-row.expanded { background: #f0f0ff; }
        .cycle-detail td { padding: 0; }
        .diff-view { background: #1e1e2e; border-radius: 0 0 6px 6px; padding: 0.25rem 0 0.5rem; }
        .diff-header { color: #fff; font-weight: 700; font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.8rem; padding: 0.5rem 1rem 0.3rem; border-bottom: 1px solid #3a3a50; }
        .diff-line { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.8rem; color: #a0d0a0; padding: 0.1rem 1rem 0.1rem 2rem; white-space: pre-wrap; }
        .diff-lineno { display: inline-block; min-width: 2.5rem; text-align: right; color: #777; margin-right: 1rem; }
        .diff-code { color: #dcdcaa; }
        .diff-arrow { color: #e06060; }
        .diff-empty { color: #888; font-style: italic; font-size: 0.8rem; padding: 0.2rem 1rem 0.2rem 2rem; }
        .impact-index-row a { color: #4a4ae0; font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; }
    </style>
)css";

// Runs once the document is parsed. Sorting reads each cell's trimmed text and compares with
// parseFloat, treating unparsable values as 0, or with localeCompare, then re-appends the rows in
// order. In the cycles table each cycle row carries its next-sibling detail row, so sorting by
// Size moves a cycle's details with it. The first click on a header sorts ascending and the next
// descending. Filters lower-case and trim the term and match by substring; the package filter also
// collapses the details of rows it hides. Both filters run once at load to fill their counts.
const std::string_view kMainPageScript = R"js(document.addEventListener('DOMContentLoaded', function () {
    // Sorting: clicks on a header cell alternate, starting ascending. Cycle
    // rows move together with their detail rows.
    document.querySelectorAll('th.sortable').forEach(function (th) {
        th.addEventListener('click', function () {
            var headerRow = th.parentNode;
            var body = headerRow.parentNode;
            var col = Array.prototype.indexOf.call(headerRow.children, th);
            var numeric = th.getAttribute('data-sort-type') === 'number';
            var asc = !th.classList.contains('asc');
            headerRow.querySelectorAll('th').forEach(function (h) { h.classList.remove('asc', 'desc'); });
            th.classList.add(asc ? 'asc' : 'desc');
            function value(row) {
                var cell = row.children[col];
                return cell ? cell.textContent.trim() : '';
            }
            function compare(a, b) {
                var x = value(a), y = value(b);
                var r = numeric ? (parseFloat(x) || 0) - (parseFloat(y) || 0) : x.localeCompare(y);
                return asc ? r : -r;
            }
            var rows = Array.prototype.filter.call(body.children, function (r) { return r !== headerRow; });
            if (body.querySelector('tr.cycle-row')) {
                var pairs = [];
                rows.forEach(function (r) {
                    if (!r.classList.contains('cycle-row')) return;
                    var next = r.nextElementSibling;
                    pairs.push([r, next && next.classList.contains('cycle-detail') ? next : null]);
                });
                pairs.sort(function (a, b) { return compare(a[0], b[0]); });
                pairs.forEach(function (p) {
                    body.appendChild(p[0]);
                    if (p[1]) body.appendChild(p[1]);
                });
            } else {
                rows.sort(compare);
                rows.forEach(function (r) { body.appendChild(r); });
            }
        });
    });

    // Expanding: a cycle row opens and closes its detail row.
    document.querySelectorAll('tr.cycle-row').forEach(function (row) {
        row.addEventListener('click', function () {
            var detail = row.nextElementSibling;
            if (!detail || !detail.classList.contains('cycle-detail')) return;
            detail.style.display = detail.style.display === 'none' ? '' : 'none';
            row.classList.toggle('expanded');
        });
    });

    // A filter box: runs on every input, once at load, and when cleared.
    function installFilter(input, clear, apply) {
        function run() {
            var term = input.value.toLowerCase().trim();
            clear.style.display = term ? 'block' : 'none';
            apply(term);
        }
        input.addEventListener('input', run);
        clear.addEventListener('click', function () {
            input.value = '';
            run();
            input.focus();
        });
        run();
    }

    var pkgSearch = document.getElementById('pkg-search');
    var cyclesTable = document.getElementById('cycles-table');
    if (pkgSearch && cyclesTable) {
        var pkgCount = document.getElementById('pkg-search-count');
        installFilter(pkgSearch, document.getElementById('pkg-search-clear'), function (term) {
            var rows = cyclesTable.querySelectorAll('tr.cycle-row');
            var shown = 0;
            rows.forEach(function (row) {
                var packages = (row.getAttribute('data-packages') || '').toLowerCase();
                var match = !term || packages.indexOf(term) !== -1;
                row.style.display = match ? '' : 'none';
                if (match) {
                    shown++;
                } else {
                    var detail = row.nextElementSibling;
                    if (detail && detail.classList.contains('cycle-detail')) detail.style.display = 'none';
                    row.classList.remove('expanded');
                }
            });
            pkgCount.textContent = 'Showing ' + shown + ' of ' + rows.length + ' cycles';
        });
    }

    var cyclicSearch = document.getElementById('cyclic-search');
    var cyclicItems = document.querySelectorAll('#cyclic-files-list .cyclic-file');
    if (cyclicSearch && cyclicItems.length > 0) {
        var cyclicCount = document.getElementById('cyclic-search-count');
        installFilter(cyclicSearch, document.getElementById('cyclic-search-clear'), function (term) {
            var shown = 0;
            cyclicItems.forEach(function (item) {
                var match = !term || item.textContent.toLowerCase().indexOf(term) !== -1;
                item.classList.toggle('hidden', !match);
                if (match) shown++;
            });
            cyclicCount.textContent = 'Showing ' + shown + ' of ' + cyclicItems.length + ' files';
        });
    }
});
)js";

}  // namespace gyx::report
