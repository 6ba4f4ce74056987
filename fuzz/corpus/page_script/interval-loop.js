var ticks = 0;
setInterval(function () { ticks++; for (;;) {} }, 0);
setTimeout(function () { document.title = ticks; }, 0);
