/*
 * Holds the trace page's style sheet and list script as raw string literals, so their text enters
 * the page unchanged. Their class names and ids match the ones trace_page.cpp writes (stat,
 * dist-*, vlist-*, clean-notice), plus the row classes the script builds itself. The script relies
 * on variables that trace_page.cpp declares just before it: ALL, filtered, sortCol, sortAsc, page,
 * PAGE and report.
 */
#include "report/trace_page_assets.h"

namespace gyx::report {

// Every sortable header shows a faint mark through ::after, which turns solid once the script adds
// sort-asc or sort-desc. Member rows and the member, reachable and stat colours share one green
// and one orange scheme. The bar fill takes its width from the inline style that write_size_groups
// sets, and the track clips it. #vlist-sentinel gets a 1px height so the observer has an element
// to watch at the list's end.
const std::string_view kTracePageStyle = R"css(    <style>
        * { box-sizing: border-box; margin: 0; padding: 0; }
        body { max-width: 1100px; margin: 0 auto; padding: 2rem 1rem; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: #1a1a2e; background: #f5f5fa; line-height: 1.6; }
        h1 { font-size: 1.4rem; font-weight: 600; font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; word-break: break-all; }
        .subtitle { display: flex; gap: 1rem; color: #888; font-size: 0.85rem; margin-bottom: 2rem; }
        .back-link { color: #4a4ae0; text-decoration: none; }
        .back-link:hover { text-decoration: underline; }
        .stats { display: flex; flex-wrap: wrap; background: #fff; border-radius: 8px; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.08); }
        .stat { flex: 1; min-width: 80px; display: flex; flex-direction: column; align-items: center; padding: 1rem 1.5rem; border-right: 1px solid #eee; }
        .stat:last-child { border-right: none; }
        .stat-value { font-size: 2rem; font-weight: 700; color: #4a4ae0; line-height: 1.2; }
        .stat-label { font-size: 0.7rem; text-transform: uppercase; color: #999; letter-spacing: 0.06em; }
        .stat-member .stat-value { color: #2a7a2a; }
        .stat-reachable .stat-value { color: #a05000; }
        .section-label { font-size: 0.8rem; font-weight: 700; text-transform: uppercase; color: #888; letter-spacing: 0.05em; margin: 1.75rem 0 0.6rem; }
        .dist-table, .impact-table { width: 100%; background: #fff; border-radius: 8px; border-collapse: collapse; overflow: hidden; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.08); }
        .dist-table th, .impact-table th { font-size: 0.75rem; font-weight: 700; text-transform: uppercase; color: #666; background: #fafaff; border-bottom: 2px solid #e0e0e8; padding: 0.5rem 1rem; text-align: left; }
        .dist-table td, .impact-table td { padding: 0.4rem 1rem; border-bottom: 1px solid #f0f0f4; }
        .dist-table th.num, .dist-table td.num, .impact-table th.num, .impact-table td.num { text-align: right; }
        .dist-table th[data-sort]::after, .impact-table th[data-sort]::after { content: " \2195"; opacity: 0.3; }
        .dist-table th.sort-asc::after, .impact-table th.sort-asc::after { content: " \25B2"; opacity: 1; }
        .dist-table th.sort-desc::after, .impact-table th.sort-desc::after { content: " \25BC"; opacity: 1; }
        .dist-table tbody tr:hover, .impact-table tbody tr:hover { background: #fafafe; }
        .impact-table th { cursor: pointer; white-space: nowrap; user-select: none; }
        .dist-num { text-align: right; font-variant-numeric: tabular-nums; }
        .dist-members { color: #2a7a2a; font-weight: 700; }
        .dist-reachable { color: #a05000; font-weight: 700; }
        .dist-bar-cell { width: 30%; }
        .dist-bar-track { height: 0.55rem; background: #ececf2; border-radius: 4px; overflow: hidden; }
        .dist-bar-fill { height: 100%; background: #4a4ae0; border-radius: 4px; }
        .file-cell { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.8rem; word-break: break-all; }
        .cycle-ref { font-size: 0.8rem; color: #4a4ae0; white-space: nowrap; text-decoration: none; }
        .cycle-ref:hover { text-decoration: underline; }
        .impact-table tbody tr.row-member { background: #f8fdf8; }
        .impact-table tbody tr.row-member:hover { background: #f0faf0; }
        .row-member .file-cell { color: #1e5e1e; }
        .member-badge { display: inline-block; background: #e2f4e2; color: #2a7a2a; border-radius: 10px; padding: 0 0.5rem; font-size: 0.75rem; font-weight: 600; white-space: nowrap; }
        .line-pill { display: inline-block; background: #eeeefa; color: #4a4ae0; border-radius: 8px; padding: 0 0.4rem; font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.75rem; }
        .cycle-count-badge { display: inline-block; background: #4a4ae0; color: #fff; border-radius: 10px; padding: 0 0.5rem; font-size: 0.75rem; text-decoration: none; white-space: nowrap; }
        .cycle-count-badge:hover { background: #33339e; }
        .scc-pill { display: inline-block; background: #fff4e0; color: #7a4a00; border-radius: 8px; padding: 0 0.4rem; font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace; font-size: 0.75rem; }
        .vlist-toolbar { display: flex; gap: 1rem; align-items: center; margin-bottom: 0.6rem; }
        .vlist-search-input { flex: 1; padding: 0.45rem 0.75rem; border: 1px solid #d0d0dc; border-radius: 6px; font-size: 0.9rem; }
        .vlist-search-input:focus { outline: none; border-color: #4a4ae0; box-shadow: 0 0 0 3px rgba(74, 74, 224, 0.2); }
        .vlist-count { font-size: 0.8rem; color: #888; white-space: nowrap; }
        #vlist-sentinel { height: 1px; }
        .clean-notice { background: #fff; border-radius: 8px; padding: 2rem; text-align: center; color: #888; font-style: italic; }
    </style>
)css";

// ALL rows are [path, "m" or "r", lines, cycles, max SCC], with lines and cycles as comma strings.
// row() shows a member as an "in cycle" badge and otherwise one pill per line. It links a single
// cycle directly and several cycles to #all-cycles, and shows a dash for SCC 0. render appends the
// next PAGE rows of `filtered`, or clears first on reset, and the observer calls it as the
// sentinel nears view. Typing refilters by lowercase substring after 150 ms of quiet. The
// distribution tables sort their rows by cell text with the non-digits stripped, so "cycle 3"
// sorts as 3 and a dash, stripped to "", as 0.
const std::string_view kTracePageScript = R"js(    var DASH='<span style="color:#aaa">\u2014</span>';
    var table=document.getElementById('vlist-table');
    var search=document.getElementById('vlist-search');
    var countEl=document.getElementById('vlist-count');
    function esc(s){return String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;').replace(/"/g,'&quot;');}
    function count(s){return s?s.split(',').length:0;}
    function cycleBadges(cycles){
        var ids=cycles.split(',');
        if(ids.length===1)return '<a href="'+esc(report)+'#cycle-'+ids[0]+'" class="cycle-ref">cycle '+ids[0]+'</a>';
        return '<a href="'+esc(report)+'#all-cycles" class="cycle-count-badge">'+ids.length+' cycles</a>';
    }
    function row(r){
        var member=r[1]==='m';
        var lines=r[2]?r[2].split(','):[];
        var linesCell=member?'<span class="member-badge">in cycle</span>'
            :(lines.length?lines.map(function(l){return '<span class="line-pill">L'+l+'</span>';}).join(' '):DASH);
        var sccCell=r[4]?'<span class="scc-pill">'+r[4]+'</span>':DASH;
        return '<tr'+(member?' class="row-member"':'')+' data-file="'+esc(r[0])+'" data-lines="'+lines.length
            +'" data-cycles="'+count(r[3])+'" data-scc="'+r[4]+'"><td class="file-cell">'+esc(r[0])
            +'</td><td class="num">'+linesCell+'</td><td class="num">'+cycleBadges(r[3])
            +'</td><td class="num">'+sccCell+'</td></tr>';
    }
    function applySort(){
        if(sortCol===null)return;
        filtered=filtered.slice().sort(function(a,b){
            var d;
            if(sortCol===0)d=a[0].localeCompare(b[0]);
            else if(sortCol===2)d=count(a[2])-count(b[2]);
            else if(sortCol===3)d=count(a[3])-count(b[3]);
            else d=(a[4]||0)-(b[4]||0);
            return sortAsc?d:-d;
        });
    }
    function render(reset){
        var body=table.tBodies[0];
        if(!body){body=document.createElement('tbody');table.appendChild(body);}
        if(reset){body.innerHTML='';page=0;}
        var html='';
        for(var i=page*PAGE;i<Math.min((page+1)*PAGE,filtered.length);i++)html+=row(filtered[i]);
        body.insertAdjacentHTML('beforeend',html);
        page++;
        countEl.textContent=filtered.length.toLocaleString()+' files';
    }
    function refilter(){
        var term=search.value.toLowerCase();
        filtered=term?ALL.filter(function(r){return r[0].toLowerCase().indexOf(term)!==-1;}):ALL;
        applySort();
        render(true);
    }
    table.querySelectorAll('th[data-sort]').forEach(function(th){
        th.addEventListener('click',function(){
            var col=parseInt(th.getAttribute('data-col'),10);
            if(sortCol===col){sortAsc=!sortAsc;}else{sortCol=col;sortAsc=col!==0;}
            table.querySelectorAll('th').forEach(function(h){h.classList.remove('sort-asc','sort-desc');});
            th.classList.add(sortAsc?'sort-asc':'sort-desc');
            refilter();
            document.getElementById('vlist-wrap').scrollIntoView({behavior:'smooth',block:'start'});
        });
    });
    if('IntersectionObserver' in window){
        new IntersectionObserver(function(entries){
            if(entries[0].isIntersecting&&page*PAGE<filtered.length)render(false);
        },{rootMargin:'200px'}).observe(document.getElementById('vlist-sentinel'));
    }
    var timer=null;
    search.addEventListener('input',function(){clearTimeout(timer);timer=setTimeout(refilter,150);});
    document.querySelectorAll('table.dist-table th[data-sort]').forEach(function(th){
        th.style.cursor='pointer';
        th.style.userSelect='none';
        th.addEventListener('click',function(){
            var body=th.closest('table').tBodies[0];
            var col=Array.prototype.indexOf.call(th.parentNode.children,th);
            var asc=th.dataset.sortDir!=='asc';
            Array.prototype.forEach.call(th.parentNode.children,function(h){
                delete h.dataset.sortDir;
                h.classList.remove('sort-asc','sort-desc');
            });
            th.dataset.sortDir=asc?'asc':'desc';
            th.classList.add(asc?'sort-asc':'sort-desc');
            var rows=Array.prototype.slice.call(body.rows);
            rows.sort(function(a,b){
                var x=a.cells[col].textContent.trim(),y=b.cells[col].textContent.trim();
                var nx=Number(x.replace(/[^0-9.]/g,'')),ny=Number(y.replace(/[^0-9.]/g,''));
                var d=(!isNaN(nx)&&!isNaN(ny))?nx-ny:x.localeCompare(y);
                return asc?d:-d;
            });
            rows.forEach(function(r){body.appendChild(r);});
        });
    });
    render(true);
    })();
)js";

}  // namespace gyx::report
