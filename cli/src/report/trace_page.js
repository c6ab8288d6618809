    var DASH='<span style="color:#aaa">\u2014</span>';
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
