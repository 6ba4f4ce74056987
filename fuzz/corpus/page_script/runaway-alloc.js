var all = []; for (;;) all.push(new Array(1000).join('x'));
