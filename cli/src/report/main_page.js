document.addEventListener('DOMContentLoaded', function () {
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
