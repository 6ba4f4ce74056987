var big = 'x';
while (big.length < (1 << 20)) big += big;
var card = document.getElementById('card');
for (var i = 0; i < 100000; i++) card.setAttribute('data-' + i, big);
