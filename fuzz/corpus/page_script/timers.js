function again() { setTimeout(again, 0); }
again();
setInterval(function () { for (;;) {} }, 1);
