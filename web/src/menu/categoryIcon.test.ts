import { describe, expect, it } from 'vitest';
import { categoryIconKey } from './categoryIcon';

describe('category icons', () => {
  it.each([
    ['Cold Drinks', null, 'cup-soda'],
    ['Starters', null, 'soup'],
    ['Barbecue', null, 'martini'],
    ['Main', null, 'concierge-bell'],
    ['Main Course', null, 'concierge-bell'],
    ['Mainland Chinese', null, 'soup'],
    ['Chef Specials', null, 'chef-hat'],
    ['Something else', null, 'utensils'],
    ['Cold Drinks', 'pizza', 'pizza'],
    ['Cold Drinks', 'not-a-key', 'cup-soda'],
  ])('%s (%s)', (name, key, icon) => expect(categoryIconKey(name, key)).toBe(icon));
});
