var s = new Array(41).join('a') + '!';
try { /^(a+)+$/.test(s); } catch (e) {}
s.replace(/(a|aa)+$/, '');
